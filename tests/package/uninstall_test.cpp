// Removing an installation by its record: what the installation wrote and nobody changed goes, the
// user's files and the files changed since stay with their folders, the shortcut and the registry
// entry go only while they are this installation's, a file that cannot go keeps the uninstaller for
// another run, and nothing outside the installation folder is touched through a link, whatever the
// record says.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "messages/zerror.h"
#include "package/desktop_scope.h"
#include "package/undo/install_record.h"
#include "package/undo/remove_tree.h"
#include "package/undo/uninstall.h"
#include "package/undo/uninstall_entry.h"
#include "platform/config.h"
#include "platform/file.h"
#include "platform/fs.h"
#include "platform/registry.h"
#include "platform/sha256.h"
#include "platform/shell.h"
#include "support/files.h"
#include "support/temp_drive.h"

namespace tlx::package {
namespace {

namespace fs = std::filesystem;
using test::MakeNativeLink;
using test::NativeExists;
using test::ReadNativeFile;
using test::TreeState;
using test::WriteNativeFile;

fs::path FsPath(const std::string& native) { return fs::path(std::u8string(native.begin(), native.end())); }

// An installation made by hand below c:\work\tlx (c:\work created by it too), with its record, its
// shortcut, its uninstaller and its registry entry; beside it c:\outside, which is the user's.
class UninstallTest : public ::testing::Test {
 protected:
  UninstallTest() : saved_(platform::CurrentConfig()) {
    platform::PlatformConfig config = saved_;
    config.registry_file = drive_.NativePath("registry.ini");
    platform::Configure(config);
    fs::create_directories(FsPath(drive_.NativePath("desk")));
    WriteNativeFile(drive_.NativePath("outside/precious.txt"), "the user's precious file");
    fs::create_directories(FsPath(drive_.NativePath("outside/emptydir")));
    before_ = State();
    record_.version = "3.2.0";
    record_.install_dir = dir_;
    record_.key = "TlxSetup5_320";
    record_.id = NewInstallationId();
    record_.created_parents = {drive_.Path("work")};
    for (const char* folder : {"Exe", "Rus", "Rus\\Rab", "Rus\\LBN", "Rus\\UserNsi", "Cfg", "Doc"}) {
      fs::create_directories(FsPath(Native(folder)));
      record_.FolderCreated(dir_ + "\\" + folder);
    }
    for (const char* file : {"Exe\\tlx.exe", "Rus\\LBN\\1.bsr", "Rus\\UserNsi\\userrus.nsi", "Cfg\\Cfg.tlx"}) {
      WriteNativeFile(Native(file), file);
      record_.FileWritten(dir_ + "\\" + file);
    }
    platform::SetAttributes(dir_ + "\\Rus\\LBN\\1.bsr", platform::attr::kReadOnly);
    record_.shortcut = PlaceLink("desk\\ТЛК5_320.LNK", dir_);
    WriteNativeFile(Native(kUninstallProgramName), "uninstaller");
    Register();
  }
  ~UninstallTest() override {
    platform::DeleteUserRegistryKey(UninstallKeyPath(record_.key));
    platform::Configure(saved_);
  }

  // Measures the files, writes the record and the registry entry.
  void Register() {
    MeasureInstalledFiles(record_);
    WriteInstallRecord(record_);
    EXPECT_TRUE(platform::WriteUserRegistryKey(UninstallKeyPath(record_.key), UninstallEntryValues(record_, 1000, "20240102")));
  }

  std::string PlaceLink(const std::string& relative, const std::string& install) {
    platform::ShellLink link;
    link.target = install + "\\Exe\\tlx.exe";
    link.working_folder = install + "\\Exe";
    const std::string path = drive_.Path(relative);
    EXPECT_TRUE(platform::WriteShellLink(path, link));
    return path;
  }

  std::string Native(const std::string& relative) const { return drive_.NativePath("work\\tlx\\" + relative); }
  bool EntryThere() const { return platform::ReadUserRegistryKey(UninstallKeyPath(record_.key)).has_value(); }
  // The drive without the registry file, which keeps the user's other keys.
  std::map<std::string, std::string> State() const {
    std::map<std::string, std::string> state = TreeState(drive_.native());
    state.erase("registry.ini");
    return state;
  }
  UninstallReport Remove() const {
    const RecordReading reading = ReadInstallRecord(dir_);
    EXPECT_EQ(reading.status, ERecordRead::err_Read) << reading.problem;
    return Uninstall(reading.record);
  }

  test::TempDrive drive_;
  test::ScopedDesktop desktop_{drive_.Path("desk"), drive_.Path("windows")};
  std::string dir_ = drive_.Path("work\\tlx");
  InstallRecord record_;
  std::map<std::string, std::string> before_;  // the drive before the installation

 private:
  platform::PlatformConfig saved_;
};

TEST_F(UninstallTest, RemovesEverythingWhenTheUserAddedNothing) {
  const UninstallReport report = Remove();
  EXPECT_TRUE(report.left.empty()) << report.left[0];
  EXPECT_TRUE(report.kept.empty()) << report.kept[0];
  EXPECT_TRUE(report.kept_folders.empty());
  EXPECT_EQ(State(), before_);
  EXPECT_FALSE(EntryThere());
  EXPECT_EQ(ReadInstallRecord(dir_).status, ERecordRead::err_Missing);  // nothing left to remove
}

TEST_F(UninstallTest, KeepsTheUsersFilesAndTheFilesChangedSinceAndNamesTheirFolders) {
  WriteNativeFile(Native("Rus/Rab/смета.est"), "the user's estimate");
  WriteNativeFile(Native("notes.txt"), "the user's notes");
  fs::create_directories(FsPath(Native("Rus/Rab/Архив")));
  WriteNativeFile(Native("Rus/UserNsi/userrus.nsi"), "Rus\\UserNsi\\userrus.nsi, edited");
  WriteNativeFile(Native("Cfg/Cfg.tlx"), "Rus\\UserNsi\\other");  // the same size, other bytes
  const UninstallReport report = Remove();
  EXPECT_TRUE(report.left.empty()) << report.left[0];
  EXPECT_EQ(report.kept_folders,
            (std::vector<std::string>{dir_ + "\\Rus\\Rab", dir_ + "\\Rus\\UserNsi", dir_ + "\\Cfg", dir_}));
  EXPECT_EQ(report.kept, (std::vector<std::string>{dir_ + "\\Rus\\UserNsi\\userrus.nsi - " + kChangedKept,
                                                   dir_ + "\\Cfg\\Cfg.tlx - " + kChangedKept}));
  EXPECT_EQ(ReadNativeFile(Native("Rus/Rab/смета.est")), "the user's estimate");
  EXPECT_TRUE(NativeExists(Native("Rus/Rab/Архив")));
  EXPECT_EQ(ReadNativeFile(Native("notes.txt")), "the user's notes");
  EXPECT_EQ(ReadNativeFile(Native("Rus/UserNsi/userrus.nsi")), "Rus\\UserNsi\\userrus.nsi, edited");
  EXPECT_EQ(ReadNativeFile(Native("Cfg/Cfg.tlx")), "Rus\\UserNsi\\other");
  for (const char* gone : {"Exe", "Rus/LBN", "Doc", "Uninstall.exe", "Uninstall.lst"}) {
    EXPECT_FALSE(NativeExists(Native(gone))) << gone;
  }
  EXPECT_FALSE(EntryThere());
  EXPECT_FALSE(NativeExists(drive_.NativePath("desk/ТЛК5_320.LNK")));
}

// The shortcut line is honoured only for the link the installation placed: on the desktop, under its
// name, pointing into this installation; the entry only while it names this folder and identity.
TEST_F(UninstallTest, LeavesShortcutsAndEntriesThatAreNotThisInstallations) {
  // The user replaced the link by one of that name to another installation; and a link of the
  // user's into this installation, in the user's documents, is named by the record.
  PlaceLink("desk\\ТЛК5_320.LNK", drive_.Path("other"));
  const std::string mine = PlaceLink("outside\\мой ярлык.LNK", dir_);
  for (const std::string& shortcut : {record_.shortcut, mine}) {
    SCOPED_TRACE(shortcut);
    record_.shortcut = shortcut;
    Register();
    InstallRecord other = record_;
    other.install_dir = drive_.Path("other");
    ASSERT_TRUE(platform::WriteUserRegistryKey(UninstallKeyPath(record_.key), UninstallEntryValues(other, 1, "20240103")));
    std::map<std::string, std::string> before = TreeState(drive_.native());
    const UninstallReport report = Remove();
    EXPECT_TRUE(report.left.empty()) << report.left[0];
    ASSERT_EQ(report.kept.size(), 1u);
    EXPECT_EQ(report.kept[0].rfind(shortcut + " - ", 0), 0u) << report.kept[0];
    std::map<std::string, std::string> after = TreeState(drive_.native());
    for (const char* link : {"desk/ТЛК5_320.LNK", "outside/мой ярлык.LNK", "registry.ini"}) {
      EXPECT_EQ(after[link], before[link]) << link;
    }
    EXPECT_FALSE(NativeExists(drive_.NativePath("work")));
    // The installation again, for the next case.
    for (const InstalledFile& file : record_.files) WriteNativeFile(Native(file.path), file.path);
    WriteNativeFile(Native(kUninstallProgramName), "uninstaller");
  }
}

TEST_F(UninstallTest, AFileInUseKeepsTheUninstallerForAnotherRun) {
  platform::OpenOptions options;
  options.share = platform::kShareRead;
  platform::File held = platform::File::Open(dir_ + "\\Exe\\tlx.exe", options);  // the suite runs
  ASSERT_TRUE(held.valid());
  UninstallReport report = Remove();
  ASSERT_EQ(report.left.size(), 1u);
  EXPECT_EQ(report.left[0].rfind(dir_ + "\\Exe\\tlx.exe - ", 0), 0u) << report.left[0];
  EXPECT_FALSE(NativeExists(Native("Cfg/Cfg.tlx")));
  EXPECT_TRUE(NativeExists(Native("Uninstall.exe")));
  EXPECT_TRUE(NativeExists(Native("Uninstall.lst")));
  EXPECT_TRUE(EntryThere());
  held.Close();

  report = Remove();
  EXPECT_TRUE(report.left.empty()) << report.left[0];
  EXPECT_EQ(State(), before_);
  EXPECT_FALSE(EntryThere());
}

// Links planted in the installation, with record lines that lead through them in either separator
// form, measured as they are (a record written to do harm): nothing outside the installation folder
// changes, the link stays and is named.
TEST_F(UninstallTest, NothingOutsideTheFolderIsTouchedThroughALink) {
  struct Case {
    const char* name;
    const char* link;             // below the installation folder
    std::function<bool()> plant;  // false: no links here
  };
  const std::string outside = drive_.NativePath("outside");
  const Case cases[] = {
      {"a folder link with file and folder lines through it", "Doc/lnk",
       [&] {
         record_.files.push_back({"Doc/lnk/precious.txt", 0, {}});
         record_.files.push_back({"Doc\\lnk\\precious.txt", 0, {}});
         record_.folders.push_back("Doc\\lnk\\emptydir");
         record_.folders.push_back("Doc/lnk/emptydir");
         return MakeNativeLink(outside, Native("Doc/lnk"), true);
       }},
      {"a working folder replaced by a link", "Rus/LBN",
       [&] {
         fs::permissions(FsPath(Native("Rus/LBN/1.bsr")), fs::perms::owner_write, fs::perm_options::add);
         fs::remove_all(FsPath(Native("Rus/LBN")));
         WriteNativeFile(drive_.NativePath("outside/1.bsr"), "Rus\\LBN\\1.bsr");  // the installed bytes
         return MakeNativeLink(outside, Native("Rus/LBN"), true);
       }},
      {"an installed file replaced by a link", "Exe/tlx.exe",
       [&] {
         WriteNativeFile(drive_.NativePath("outside/tlx.exe"), "Exe\\tlx.exe");
         fs::remove(FsPath(Native("Exe/tlx.exe")));
         return MakeNativeLink(drive_.NativePath("outside/tlx.exe"), Native("Exe/tlx.exe"), false);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.plant()) GTEST_SKIP() << "no symbolic links here";
    Register();
    const std::map<std::string, std::string> outside_before = TreeState(outside);
    const UninstallReport report = Remove();
    EXPECT_EQ(TreeState(outside), outside_before);
    EXPECT_TRUE(report.left.empty()) << report.left[0];
    ASSERT_FALSE(report.kept.empty());
    EXPECT_NE(report.kept[0].find("ссылк"), std::string::npos) << report.kept[0];
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(FsPath(Native(c.link)))));
    EXPECT_FALSE(EntryThere());
    // The next case starts from a fresh installation.
    fs::remove_all(FsPath(drive_.NativePath("work")));
    fs::remove_all(outside);
    WriteNativeFile(drive_.NativePath("outside/precious.txt"), "the user's precious file");
    fs::create_directories(FsPath(drive_.NativePath("outside/emptydir")));
    record_.files.resize(4);
    record_.folders.resize(7);
    for (const std::string& folder : record_.folders) fs::create_directories(FsPath(Native(folder)));
    for (const InstalledFile& file : record_.files) WriteNativeFile(Native(file.path), file.path);
    WriteNativeFile(Native(kUninstallProgramName), "uninstaller");
  }
}

// The installation folder itself a link, or moved: the record is not read through it.
TEST_F(UninstallTest, ARecordIsReadOnlyInItsOwnFolder) {
  fs::remove(FsPath(Native("Uninstall.lst")));
  EXPECT_EQ(ReadInstallRecord(dir_).status, ERecordRead::err_Missing);
  // A record written for another folder is not this folder's.
  InstallRecord moved = record_;
  moved.install_dir = drive_.Path("work\\tlx2");
  fs::create_directories(FsPath(drive_.NativePath("work/tlx2")));
  WriteInstallRecord(moved);
  fs::copy_file(FsPath(drive_.NativePath("work/tlx2/Uninstall.lst")), FsPath(Native("Uninstall.lst")));
  const RecordReading reading = ReadInstallRecord(dir_);
  EXPECT_EQ(reading.status, ERecordRead::err_Refused);
  EXPECT_NE(reading.problem.find("записан для папки " + moved.install_dir), std::string::npos) << reading.problem;
  EXPECT_TRUE(NativeExists(Native("Exe/tlx.exe")));

  // A link named as the installation folder: nothing is removed through it.
  WriteInstallRecord(record_);
  fs::rename(FsPath(drive_.NativePath("work/tlx")), FsPath(drive_.NativePath("work/real")));
  if (!MakeNativeLink(drive_.NativePath("work/real"), drive_.NativePath("work/tlx"), true)) GTEST_SKIP() << "no symbolic links here";
  const std::map<std::string, std::string> before = State();
  const RecordReading through = ReadInstallRecord(dir_);
  EXPECT_EQ(through.status, ERecordRead::err_Refused);
  EXPECT_NE(through.problem.find("ссылка"), std::string::npos) << through.problem;
  // Even a record read before the link was put in place removes nothing through it.
  const UninstallReport report = Uninstall(record_);
  EXPECT_FALSE(report.left.empty());
  EXPECT_EQ(State(), before);
}

// An entry found in the registry must name the folder and identity of the record the folder holds.
TEST_F(UninstallTest, AnEntryMustNameTheRecordItFinds) {
  const RecordReading reading = ReadInstallRecord(dir_);
  ASSERT_EQ(reading.status, ERecordRead::err_Read);
  EXPECT_EQ(RegistrationProblem(reading.record, record_.key), std::nullopt);
  InstallRecord other = record_;
  other.id = NewInstallationId();  // another installation's record in this folder
  ASSERT_TRUE(platform::WriteUserRegistryKey(UninstallKeyPath(record_.key), UninstallEntryValues(other, 1, "20240103")));
  EXPECT_NE(RegistrationProblem(reading.record, record_.key), std::nullopt);
  other = record_;
  other.install_dir = drive_.Path("Users\\me\\Desktop");  // an entry planted to point elsewhere
  ASSERT_TRUE(platform::WriteUserRegistryKey(UninstallKeyPath(record_.key), UninstallEntryValues(other, 1, "20240103")));
  EXPECT_NE(RegistrationProblem(reading.record, record_.key), std::nullopt);
  EXPECT_NE(RegistrationProblem(reading.record, "TlxSetup5_320_00000000"), std::nullopt);
}

// The rule itself: inside the folder, either separator, no link at any part, names the
// installation could make.
// The record's sizes and digests are the files' own whatever the number of threads measuring them
// (sizes past the 1 MiB block too), and a file that cannot be read is named: the first in the
// record's order, on one thread or several.
TEST_F(UninstallTest, MeasuresEveryFileAlikeOnOneThreadOrSeveral) {
  InstallRecord record;
  record.install_dir = dir_;
  std::vector<std::string> expected;
  for (int i = 0; i < 40; ++i) {
    const std::string name = "Rus\\Rab\\f" + std::to_string(i) + ".dat";
    const std::string bytes(static_cast<size_t>(i) * 37'000, static_cast<char>('a' + i % 26));
    WriteNativeFile(Native(name), bytes);
    record.FileWritten(dir_ + "\\" + name);
    const auto digest = platform::Sha256Of(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    expected.push_back(std::to_string(bytes.size()) + " " + platform::DigestHex(*digest));
  }
  for (const unsigned threads : {1u, 3u}) {
    SCOPED_TRACE(threads);
    InstallRecord measured = record;
    MeasureInstalledFiles(measured, threads);
    std::vector<std::string> got;
    for (const InstalledFile& file : measured.files) got.push_back(std::to_string(file.size) + " " + file.sha256);
    EXPECT_EQ(got, expected);
  }
  fs::remove(FsPath(Native("Rus\\Rab\\f30.dat")));
  fs::remove(FsPath(Native("Rus\\Rab\\f7.dat")));
  for (const unsigned threads : {1u, 3u}) {
    SCOPED_TRACE(threads);
    InstallRecord measured = record;
    try {
      MeasureInstalledFiles(measured, threads);
      ADD_FAILURE() << "a missing file measured";
    } catch (const messages::ZError& e) {
      EXPECT_NE(e.Params().find("f7.dat"), std::string::npos) << e.Params();
    }
  }
}

// Thousands of files, some changed, gone, replaced by a folder or a link, removed on one thread or
// several: the same files go, and the report names the same ones in the record's order.
TEST_F(UninstallTest, RemovesAlikeOnOneThreadOrSeveral) {
  for (int i = 0; i < 2600; ++i) {
    const std::string name = std::string(i % 3 == 0 ? "Doc" : "Rus\\Rab") + "\\p" + std::to_string(i) + ".htm";
    WriteNativeFile(Native(name), "page " + std::to_string(i));
    record_.FileWritten(dir_ + "\\" + name);
  }
  Register();
  WriteNativeFile(Native("Doc/p3.htm"), "PAGE 3");  // changed, the same size
  WriteNativeFile(Native("Rus/Rab/p2500.htm"), "page 2500 and more");
  fs::remove(FsPath(Native("Rus/Rab/p1300.htm")));
  fs::remove(FsPath(Native("Doc/p1500.htm")));
  fs::create_directories(FsPath(Native("Doc/p1500.htm/inside")));  // a folder where a file was
  WriteNativeFile(Native("Doc/мои.txt"), "the user's");
  fs::remove(FsPath(Native("Rus/Rab/p2000.htm")));
  const bool link = MakeNativeLink(drive_.NativePath("outside/precious.txt"), Native("Rus/Rab/p2000.htm"), false);
  const std::string saved = drive_.NativePath("saved");
  fs::create_directories(FsPath(saved));
  for (const char* folder : {"work", "desk"}) {
    fs::copy(FsPath(drive_.NativePath(folder)), FsPath(saved + "/" + folder),
             fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  }
  const RecordReading reading = ReadInstallRecord(dir_);
  ASSERT_EQ(reading.status, ERecordRead::err_Read) << reading.problem;

  std::vector<UninstallReport> reports;
  std::vector<std::map<std::string, std::string>> states;
  for (const unsigned threads : {1u, 3u}) {
    if (threads != 1) {  // the installation again, as it was
      for (const char* folder : {"work", "desk"}) {
        fs::remove_all(FsPath(drive_.NativePath(folder)));
        fs::copy(FsPath(saved + "/" + folder), FsPath(drive_.NativePath(folder)),
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks);
      }
      ASSERT_TRUE(platform::WriteUserRegistryKey(UninstallKeyPath(record_.key), UninstallEntryValues(record_, 1000, "20240102")));
    }
    reports.push_back(Uninstall(reading.record, false, threads));
    std::map<std::string, std::string> state = State();
    std::erase_if(state, [](const auto& item) { return item.first.starts_with("saved"); });
    states.push_back(state);
  }
  std::vector<std::string> kept = {KeptLine(dir_ + "\\Doc\\p3.htm", kChangedKept), KeptLine(dir_ + "\\Doc\\p1500.htm", kNotAFile)};
  if (link) kept.push_back(KeptLine(dir_ + "\\Rus\\Rab\\p2000.htm", kLinkKept));
  kept.push_back(KeptLine(dir_ + "\\Rus\\Rab\\p2500.htm", kChangedKept));
  for (const UninstallReport& report : reports) {
    EXPECT_TRUE(report.left.empty()) << report.left[0];
    EXPECT_EQ(report.kept, kept);
    EXPECT_EQ(report.steps, reports[0].steps);
    EXPECT_EQ(report.kept_folders, reports[0].kept_folders);
  }
  EXPECT_EQ(states[0], states[1]);
  EXPECT_EQ(states[0].count("work/tlx/Doc/p0.htm"), 0u);
  EXPECT_EQ(states[0].count("work/tlx/Doc/мои.txt"), 1u);
  EXPECT_EQ(states[0].count("work/tlx/Rus/Rab/p2500.htm"), 1u);
}

TEST_F(UninstallTest, TheRuleAllowsOnlyPlainPathsInsideTheFolder) {
  const bool links = MakeNativeLink(drive_.NativePath("outside"), Native("Doc/lnk"), true);
  const struct {
    std::string path;
    EDeletion verdict;
  } cases[] = {
      {"Exe\\tlx.exe", EDeletion::edl_May},
      {"Exe/tlx.exe", EDeletion::edl_May},
      {dir_ + "/Exe/tlx.exe", EDeletion::edl_May},
      {dir_, EDeletion::edl_May},
      {"Exe\\missing.txt", EDeletion::edl_Gone},
      {"Exe\\tlx.exe\\below", EDeletion::edl_Gone},
      {"Exe\\..\\..\\..\\outside\\precious.txt", EDeletion::edl_Refused},
      {drive_.Path("outside\\precious.txt"), EDeletion::edl_Refused},
      {drive_.Path("work\\tlx2\\x"), EDeletion::edl_Refused},
      {"Exe\\NUL", EDeletion::edl_Refused},
      {"Exe\\x:stream", EDeletion::edl_Refused},
      {"\\\\server\\share\\x", EDeletion::edl_Refused},
      {"Doc\\lnk\\precious.txt", links ? EDeletion::edl_Refused : EDeletion::edl_Gone},
      {"Doc/lnk/emptydir", links ? EDeletion::edl_Refused : EDeletion::edl_Gone},
      {"Doc\\lnk", links ? EDeletion::edl_Refused : EDeletion::edl_Gone},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckDeletion(dir_, c.path).verdict, c.verdict) << c.path;
  // A drive's root is never an installation folder to delete from.
  EXPECT_EQ(CheckDeletion("c:\\", "c:\\x").verdict, EDeletion::edl_Refused);
}

}  // namespace
}  // namespace tlx::package
