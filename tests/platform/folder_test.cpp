// Folders held open: entries reached by name relative to the folder, links never followed, a file
// deleted only while its name still leads to the file that was read. Runs natively and under Wine.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <tuple>

#include "platform/error.h"
#include "platform/folder.h"
#include "platform/fs.h"
#include "support/files.h"
#include "support/temp_drive.h"

namespace tlx::platform {
namespace {

namespace fs = std::filesystem;

fs::path FsPath(const std::string& native) { return fs::path(std::u8string(native.begin(), native.end())); }

using test::MakeNativeLink;

class FolderTest : public testing::Test {
 protected:
  void SetUp() override {
    test::WriteNativeFile(drive_.NativePath("Inst/Doc/Page.htm"), "page");
    test::WriteNativeFile(drive_.NativePath("outside/precious.txt"), "the user's");
  }
  std::string P(const std::string& relative) { return drive_.Path(relative); }

  test::TempDrive drive_;
};

TEST_F(FolderTest, ReadsAndDeletesAnEntryThroughItsFolder) {
  uint32_t attributes = 0;
  const Folder inst = Folder::Open(P("inst"), &attributes);  // letter case as Windows ignores it
  ASSERT_TRUE(inst.valid()) << LastError();
  EXPECT_NE(attributes & attr::kDirectory, 0u);
  const Folder doc = inst.OpenFolder("DOC", &attributes);
  ASSERT_TRUE(doc.valid()) << LastError();

  Folder::OpenedFile page = doc.OpenEntry("page.HTM");
  ASSERT_TRUE(page.file.valid()) << LastError();
  EXPECT_EQ(page.size, 4u);
  EXPECT_EQ(page.attributes & (attr::kDirectory | attr::kReparsePoint), 0u);
  EXPECT_EQ(page.identity, IdentityOf(P("Inst\\Doc\\Page.htm")));
  char bytes[8] = {};
  uint32_t done = 0;
  ASSERT_TRUE(page.file.Read(bytes, sizeof bytes, &done));
  EXPECT_EQ(std::string(bytes, done), "page");
  ASSERT_TRUE(doc.DeleteOpened("page.HTM", page)) << LastError();
  EXPECT_FALSE(page.file.valid());
  EXPECT_FALSE(test::NativeExists(drive_.NativePath("Inst/Doc/Page.htm")));

  // What is not there, or not a plain file, or not one name, is not opened.
  Folder::OpenedFile gone = doc.OpenEntry("Page.htm");
  EXPECT_FALSE(gone.file.valid());
  EXPECT_EQ(gone.attributes, 0u);
  EXPECT_EQ(LastError(), err::kFileNotFound);
  Folder::OpenedFile folder = inst.OpenEntry("Doc");
  EXPECT_FALSE(folder.file.valid());
  EXPECT_NE(folder.attributes & attr::kDirectory, 0u);
  for (const char* name : {"..", ".", "", "Doc\\x", "../outside"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(doc.OpenEntry(name).file.valid());
    EXPECT_EQ(LastError(), err::kInvalidName);
    EXPECT_FALSE(inst.OpenFolder(name, &attributes).valid());
    EXPECT_EQ(LastError(), err::kInvalidName);
  }
  EXPECT_FALSE(Folder::Open(P("Inst\\Doc\\none"), &attributes).valid());
  EXPECT_EQ(attributes, 0u);
  EXPECT_FALSE(Folder::Open(P("outside\\precious.txt"), &attributes).valid());
  EXPECT_EQ(attributes & attr::kDirectory, 0u);
  EXPECT_NE(attributes, 0u);
}

TEST_F(FolderTest, DeletesAReadOnlyFile) {
  ASSERT_TRUE(SetAttributes(P("Inst\\Doc\\Page.htm"), attr::kReadOnly));
  uint32_t attributes = 0;
  const Folder doc = Folder::Open(P("Inst\\Doc"), &attributes);
  Folder::OpenedFile page = doc.OpenEntry("Page.htm");
  ASSERT_TRUE(page.file.valid()) << LastError();
  EXPECT_NE(page.attributes & attr::kReadOnly, 0u);
  EXPECT_TRUE(doc.DeleteOpened("Page.htm", page)) << LastError();
  EXPECT_FALSE(test::NativeExists(drive_.NativePath("Inst/Doc/Page.htm")));
}

// A file is made only under a name nothing has, letter case aside, and nothing there is touched.
TEST_F(FolderTest, CreatesOnlyUnderAFreeName) {
  uint32_t attributes = 0;
  const Folder doc = Folder::Open(P("Inst\\Doc"), &attributes);
  File made = doc.CreateNewFile("New.htm");
  ASSERT_TRUE(made.valid()) << LastError();
  uint32_t done = 0;
  ASSERT_TRUE(made.Write("new", 3, &done));
  made.Close();
  EXPECT_EQ(test::ReadNativeFile(drive_.NativePath("Inst/Doc/New.htm")), "new");
  for (const char* taken : {"New.htm", "PAGE.HTM", "page.htm"}) {
    SCOPED_TRACE(taken);
    EXPECT_FALSE(doc.CreateNewFile(taken).valid());
    EXPECT_EQ(LastError(), err::kFileExists);
  }
  EXPECT_EQ(test::ReadNativeFile(drive_.NativePath("Inst/Doc/Page.htm")), "page");
  if (MakeNativeLink(drive_.NativePath("outside/gone.txt"), drive_.NativePath("Inst/Doc/dangling"), false)) {
    EXPECT_FALSE(doc.CreateNewFile("dangling").valid());  // a link to nothing is no free name to write through
    EXPECT_FALSE(test::NativeExists(drive_.NativePath("outside/gone.txt")));
  }
}

// A file being made shares reading and writing, not its deletion: while it is open, an open that
// would not share writing with it and a delete are refused (each the first look at the file after
// it was made); once it is closed, both go through.
TEST_F(FolderTest, AFileBeingMadeKeepsItsSharing) {
  uint32_t attributes = 0;
  const Folder doc = Folder::Open(P("Inst\\Doc"), &attributes);
  OpenOptions exclusive;
  exclusive.share = kShareRead;
  using Check = std::function<bool(const std::string&)>;
  const Check open_exclusive = [&](const std::string& path) { return File::Open(path, exclusive).valid(); };
  const Check remove = [](const std::string& path) { return DeleteFile(path); };
  for (const auto& [name, refused, allowed] :
       {std::tuple{"New.htm", remove, open_exclusive}, std::tuple{"Next.htm", open_exclusive, remove}}) {
    SCOPED_TRACE(name);
    File made = doc.CreateNewFile(name);
    ASSERT_TRUE(made.valid()) << LastError();
    const std::string path = P(std::string("Inst\\Doc\\") + name);
    EXPECT_FALSE(refused(path));
    EXPECT_EQ(LastError(), err::kSharingViolation);
    EXPECT_FALSE(allowed(path));
    EXPECT_TRUE(File::Open(path, {}).valid()) << LastError();  // a reader that shares writing
    made.Close();
    EXPECT_TRUE(allowed(path)) << LastError();
  }
}

// Another file put under the name after the open is not the one read: it stays.
TEST_F(FolderTest, TheFileThatTookTheNameStays) {
  uint32_t attributes = 0;
  const Folder doc = Folder::Open(P("Inst\\Doc"), &attributes);
  Folder::OpenedFile page = doc.OpenEntry("Page.htm");
  ASSERT_TRUE(page.file.valid()) << LastError();
  ASSERT_TRUE(MoveFile(P("Inst\\Doc\\Page.htm"), P("Inst\\Doc\\Moved.htm"), false)) << LastError();
  test::WriteNativeFile(drive_.NativePath("Inst/Doc/Page.htm"), "the user's new page");
  // Windows deletes the file read, under its new name; POSIX refuses, having no deletion by handle.
  doc.DeleteOpened("Page.htm", page);
  EXPECT_FALSE(page.file.valid());
  EXPECT_EQ(test::ReadNativeFile(drive_.NativePath("Inst/Doc/Page.htm")), "the user's new page");
}

// Links are looked at, never followed: not as the folder opened, not as a folder or a file below it,
// not when the folder is moved and a link put in its place after it was opened.
TEST_F(FolderTest, NoLinkIsFollowed) {
  const std::string outside = drive_.NativePath("outside");
  if (!MakeNativeLink(outside, drive_.NativePath("Inst/DirLink"), true)) GTEST_SKIP() << "no symbolic links here";
  ASSERT_TRUE(MakeNativeLink(outside + "/precious.txt", drive_.NativePath("Inst/FileLink"), false));
  ASSERT_TRUE(MakeNativeLink(outside, drive_.NativePath("Linked"), true));

  uint32_t attributes = 0;
  EXPECT_FALSE(Folder::Open(P("Linked"), &attributes).valid());
  EXPECT_NE(attributes & attr::kReparsePoint, 0u);
  const Folder inst = Folder::Open(P("Inst"), &attributes);
  ASSERT_TRUE(inst.valid());
  EXPECT_FALSE(inst.OpenFolder("DirLink", &attributes).valid());
  EXPECT_NE(attributes & attr::kReparsePoint, 0u);
  for (const char* name : {"DirLink", "FileLink"}) {
    Folder::OpenedFile link = inst.OpenEntry(name);
    EXPECT_FALSE(link.file.valid()) << name;
    EXPECT_NE(link.attributes & attr::kReparsePoint, 0u) << name;
  }

  // The folder opened is moved away and a link to the user's folder takes its name.
  Folder doc = inst.OpenFolder("Doc", &attributes);
  ASSERT_TRUE(doc.valid());
  test::WriteNativeFile(outside + "/Page.htm", "the user's page");
  std::error_code ec;
  fs::rename(FsPath(drive_.NativePath("Inst/Doc")), FsPath(drive_.NativePath("Inst/Away")), ec);
  ASSERT_FALSE(ec) << ec.message();
  ASSERT_TRUE(MakeNativeLink(outside, drive_.NativePath("Inst/Doc"), true));
  Folder::OpenedFile page = doc.OpenEntry("Page.htm");
  ASSERT_TRUE(page.file.valid()) << LastError();
  EXPECT_EQ(page.size, 4u);  // the installation's page, not the user's
  EXPECT_TRUE(doc.DeleteOpened("Page.htm", page));
  EXPECT_FALSE(test::NativeExists(drive_.NativePath("Inst/Away/Page.htm")));
  EXPECT_EQ(test::ReadNativeFile(outside + "/Page.htm"), "the user's page");
  EXPECT_EQ(test::ReadNativeFile(outside + "/precious.txt"), "the user's");
}

}  // namespace
}  // namespace tlx::platform
