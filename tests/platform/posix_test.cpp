// The POSIX platform's own behaviour: the drive configuration, drive types and free space, how
// drive paths map onto folders, symbolic links, the English message texts.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/config.h"
#include "platform/drives.h"
#include "platform/error.h"
#include "platform/file.h"
#include "platform/fs.h"
#include "platform/mapping.h"
#include "platform/posix/posix_internal.h"
#include "platform/process.h"
#include "platform/shell.h"
#include "support/files.h"
#include "support/temp_drive.h"

namespace tlx::platform {
namespace {

// Restores the configuration a test changes.
class ConfigGuard {
 public:
  // The guard copies the configuration at construction and passes it back to Configure at
  // destruction. Process-wide drive and folder settings are then restored even when an ASSERT
  // leaves the test early.
  ConfigGuard() : saved_(CurrentConfig()) {}
  ~ConfigGuard() { Configure(saved_); }

 private:
  PlatformConfig saved_;
};

TEST(ParseDrive, Items) {
  struct Case {
    const char* item;
    bool ok;
    char letter;
    const char* folder;
    DriveType type;
    bool has_medium;
    std::optional<uint64_t> free;
  };
  // An item reads letter=folder, then an optional ":type" (Fixed when omitted) and an optional
  // ":free-bytes". The letter is folded to lower case, and a colon inside the folder
  // ("/odd:name/x") stays part of it. A "-no-medium" type takes an empty folder, but "c=:fixed" is
  // refused. So are an unknown type, a number where the type belongs, free bytes with non-digits
  // or too large for 64 bits, a digit as letter, a missing "=" and the empty item.
  const Case cases[] = {
      {"c=/tmp/c:fixed", true, 'c', "/tmp/c", DriveType::Fixed, true, std::nullopt},
      {"C=/tmp/c", true, 'c', "/tmp/c", DriveType::Fixed, true, std::nullopt},
      {"d=/srv/dist:cdrom", true, 'd', "/srv/dist", DriveType::CdRom, true, std::nullopt},
      {"e=:removable-no-medium", true, 'e', "", DriveType::Removable, false, std::nullopt},
      {"g=:cdrom-no-medium", true, 'g', "", DriveType::CdRom, false, std::nullopt},
      {"f=/tmp/f:fixed:1000000", true, 'f', "/tmp/f", DriveType::Fixed, true, 1000000},
      {"h=/odd:name/x:remote", true, 'h', "/odd:name/x", DriveType::Remote, true, std::nullopt},
      {"r=/r:ramdisk:0", true, 'r', "/r", DriveType::RamDisk, true, 0},
      {"u=/u:unknown", true, 'u', "/u", DriveType::Unknown, true, std::nullopt},
      {"c=/tmp/c:floppy", false, 0, "", DriveType::Fixed, true, std::nullopt},
      {"c=/tmp/c:1000", false, 0, "", DriveType::Fixed, true, std::nullopt},
      {"c=/tmp/c:fixed:12x", false, 0, "", DriveType::Fixed, true, std::nullopt},
      {"c=/tmp/c:fixed:99999999999999999999999", false, 0, "", DriveType::Fixed, true, std::nullopt},
      {"c=:fixed", false, 0, "", DriveType::Fixed, true, std::nullopt},
      {"1=/tmp", false, 0, "", DriveType::Fixed, true, std::nullopt},
      {"c:/tmp", false, 0, "", DriveType::Fixed, true, std::nullopt},
      {"", false, 0, "", DriveType::Fixed, true, std::nullopt},
  };
  for (const Case& c : cases) {
    std::string error;
    auto drive = ParseDrive(c.item, &error);
    ASSERT_EQ(drive.has_value(), c.ok) << c.item;
    if (!c.ok) {
      // Every refusal message quotes the item it rejected.
      EXPECT_NE(error.find(c.item), std::string::npos) << error;
      continue;
    }
    EXPECT_EQ(drive->letter, c.letter) << c.item;
    EXPECT_EQ(drive->folder, c.folder) << c.item;
    EXPECT_EQ(drive->type, c.type) << c.item;
    EXPECT_EQ(drive->has_medium, c.has_medium) << c.item;
    EXPECT_EQ(drive->free_bytes, c.free) << c.item;
  }
}

TEST(DriveConfig, TypesMaskAndFreeSpace) {
  ConfigGuard guard;
  // The TempDrive comes first: its drive c is then already in the configuration copied below.
  test::TempDrive c('c');
  PlatformConfig config = CurrentConfig();
  // "d" points at a folder that does not exist, yet counts as a drive and reports CdRom, since
  // both come from the configuration.
  for (const char* item : {"a=:removable-no-medium", "d=/nonexistent-folder:cdrom", "f=/tmp:fixed:1000000"}) {
    config.drives.push_back(*ParseDrive(item, nullptr));
  }
  ASSERT_TRUE(Configure(config));

  // The mask has bit 0 for a, 2 for c, 3 for d and 5 for f: 1+4+8+32 = 45.
  EXPECT_EQ(LogicalDrives(), (1u << 0) | (1u << 2) | (1u << 3) | (1u << 5));
  struct Case {
    const char* root;
    DriveType type;
  };
  // "C:" without a separator and a path below the root both name the drive's root type. An
  // unconfigured letter and the empty string give NoRootDir.
  const Case cases[] = {{"c:\\", DriveType::Fixed}, {"C:", DriveType::Fixed},  {"c:\\x\\", DriveType::Fixed},
                        {"a:\\", DriveType::Removable}, {"D:\\", DriveType::CdRom}, {"q:\\", DriveType::NoRootDir},
                        {"", DriveType::NoRootDir}};
  for (const Case& t : cases) EXPECT_EQ(GetDriveType(t.root), t.type) << t.root;

  // f reports its configured figure for any path on it, even though its folder is /tmp. c has no
  // figure, so it reports the real free space.
  EXPECT_EQ(FreeBytes("f:\\"), 1000000u);
  EXPECT_EQ(FreeBytes("F:\\some\\folder"), 1000000u);
  auto real = FreeBytes("c:\\");
  ASSERT_TRUE(real);
  EXPECT_GT(*real, 0u);
  // A drive without medium fails with not-ready, an unknown letter with path-not-found.
  EXPECT_FALSE(FreeBytes("a:\\"));
  EXPECT_EQ(LastError(), err::kNotReady);
  EXPECT_FALSE(FreeBytes("q:\\"));
  EXPECT_EQ(LastError(), err::kPathNotFound);

  // No medium and no drive, through the file functions.
  EXPECT_FALSE(File::Open("a:\\x.txt", {}).valid());
  EXPECT_EQ(LastError(), err::kNotReady);
  EXPECT_FALSE(FileExists("q:\\x.txt"));
  EXPECT_EQ(LastError(), err::kPathNotFound);
  EXPECT_FALSE(NativePath("q:\\x"));
  EXPECT_FALSE(NativePath("a:\\x"));
}

TEST(PathMapping, DriveFormsOntoTheFolder) {
  ConfigGuard guard;
  test::TempDrive drive('c');
  test::WriteNativeFile(drive.native() + "/tlx5_320/Cfg/Cfg.tlx", "x");
  test::WriteNativeFile(drive.native() + "/Програми/Довідка/Файл.txt", "y");
  const std::string& n = drive.native();
  struct Case {
    const char* path;
    std::string native;
  };
  // Drive-only forms map to the root. Both separators work, and existing names are matched
  // case-blind. Doubled separators, a trailing one, "." and ".." collapse. ".." at the root stays
  // at the root, and names not present keep the given case below the matched part. A native
  // absolute path passes unchanged.
  const Case cases[] = {
      {"c:", n},
      {"C:\\", n},
      {"c:/", n},
      {"c:\\tlx5_320\\Cfg", n + "/tlx5_320/Cfg"},
      {"C:/TLX5_320/cfg/CFG.TLX", n + "/tlx5_320/Cfg/Cfg.tlx"},
      {"c:\\tlx5_320\\\\cfg\\", n + "/tlx5_320/Cfg"},
      {"c:\\tlx5_320\\.\\x\\..\\cfg", n + "/tlx5_320/Cfg"},
      {"c:\\..\\..\\etc", n + "/etc"},  // never above the root
      {"c:\\ПРОГРАМИ\\довідка\\файл.TXT", n + "/Програми/Довідка/Файл.txt"},
      {"c:\\tlx5_320\\New\\Sub", n + "/tlx5_320/New/Sub"},
      {"c:\\TLX5_320\\NewName", n + "/tlx5_320/NewName"},
      {"/usr/lib", "/usr/lib"},
  };
  for (const Case& c : cases) EXPECT_EQ(NativePath(c.path), c.native) << c.path;
}

TEST(PathMapping, CurrentFolderForms) {
  ConfigGuard guard;
  test::TempDrive drive('c');
  const std::string saved_native = std::filesystem::current_path().string();
  test::WriteNativeFile(drive.native() + "/Work/Sub/f.txt", "z");

  // The folder is named "Work" natively but set as "c:\\work".
  ASSERT_TRUE(SetCurrentFolder("c:\\work"));
  EXPECT_EQ(CurrentFolder(), "c:\\work");  // kept in the form given
  // Plain relative ("sub\\F.TXT"), root-relative ("\\work") and drive-relative ("c:sub") forms all
  // resolve against the current folder.
  EXPECT_EQ(NativePath("sub\\F.TXT"), drive.native() + "/Work/Sub/f.txt");
  EXPECT_EQ(NativePath("\\work"), drive.native() + "/Work");
  EXPECT_EQ(NativePath("c:sub"), drive.native() + "/Work/Sub");
  EXPECT_TRUE(FileExists("SUB\\f.txt"));

  // Set natively inside the drive: reported in drive form all the same.
  ASSERT_TRUE(SetCurrentFolder(drive.native() + "/Work/Sub"));
  EXPECT_EQ(CurrentFolder(), "c:\\Work\\Sub");
  ASSERT_TRUE(SetCurrentFolder(drive.native()));
  EXPECT_EQ(CurrentFolder(), "c:\\");
  // Outside every drive: the native path.
  ASSERT_TRUE(SetCurrentFolder("/"));
  EXPECT_EQ(CurrentFolder(), "/");
  // A file given as the current folder is refused, and the code checked is the same one that
  // RemoveFolder gives for a file in SymbolicLinks.
  EXPECT_FALSE(SetCurrentFolder("c:\\Work\\Sub\\f.txt"));
  EXPECT_EQ(LastError(), 267u);
  ASSERT_TRUE(SetCurrentFolder(saved_native));
}

TEST(PathMapping, ProgramAndWindowsFolders) {
  ConfigGuard guard;
  char exe[4096];
  // readlink does not terminate the buffer, so n bytes are taken and one byte is left spare.
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  const std::string folder = std::filesystem::path(std::string(exe, static_cast<size_t>(n))).parent_path().string();
  EXPECT_EQ(ProgramFolder(), folder);

  PlatformConfig config = CurrentConfig();
  DriveConfig d;
  d.letter = 'p';
  d.folder = std::filesystem::path(folder).parent_path().string();
  config.drives.push_back(d);
  config.windows_folder = "p:\\WINDOWS";
  ASSERT_TRUE(Configure(config));
  // Once a drive p maps the parent of the program's folder, ProgramFolder is reported as "p:\\"
  // plus that folder's name.
  EXPECT_EQ(ProgramFolder(), "p:\\" + std::filesystem::path(folder).filename().string());
  EXPECT_EQ(WindowsFolder(), "p:\\WINDOWS");
}

TEST(PathMapping, RenameChangingOnlyLetterCase) {
  test::TempDrive drive('c');
  test::WriteNativeFile(drive.native() + "/Other/moved.txt", "m");
  // A rename that changes only letter case really renames. The new native name is "MOVED.TXT" and
  // the old one is gone.
  EXPECT_TRUE(MoveFile("c:\\other\\moved.txt", "c:\\other\\MOVED.TXT", false));
  EXPECT_EQ(test::ReadNativeFile(drive.native() + "/Other/MOVED.TXT"), "m");
  EXPECT_FALSE(test::NativeExists(drive.native() + "/Other/moved.txt"));
}

// A folder's names are read once and then kept: what other programs do in it meanwhile (made,
// renamed, removed, the folder itself replaced) is seen by the next lookup.
TEST(PathMapping, CaseBlindLookupsFollowChangesMadeElsewhere) {
  test::TempDrive drive('c');
  const std::string dir = drive.native() + "/Dir";
  test::WriteNativeFile(dir + "/Alpha.txt", "a");
  EXPECT_EQ(NativePath("c:\\dir\\ALPHA.TXT"), dir + "/Alpha.txt");
  // posix::FolderReads counts the times a folder's names were read. From here on the count must
  // stay put.
  const uint64_t reads = posix::FolderReads();

  test::WriteNativeFile(dir + "/Beta.txt", "b");
  EXPECT_EQ(NativePath("c:\\DIR\\beta.TXT"), dir + "/Beta.txt");
  std::filesystem::rename(dir + "/Beta.txt", dir + "/Gamma.txt");
  // The rename is seen through the kept names: the old name misses and the new one hits.
  EXPECT_FALSE(FileExists("c:\\dir\\BETA.txt"));
  EXPECT_TRUE(FileExists("c:\\dir\\GAMMA.txt"));
  std::filesystem::remove(dir + "/Alpha.txt");
  EXPECT_FALSE(FileExists("c:\\dir\\alpha.txt"));
  EXPECT_EQ(posix::FolderReads(), reads);  // all of it from the names kept

  // Once the whole folder is replaced by a new one of the same name, its names are read anew.
  // "gamma" is gone and "DELTA" is found.
  std::filesystem::remove_all(dir);  // a new folder of the same name: read anew
  test::WriteNativeFile(dir + "/Delta.txt", "d");
  EXPECT_FALSE(FileExists("c:\\dir\\gamma.txt"));
  EXPECT_TRUE(FileExists("c:\\dir\\DELTA.TXT"));
}

// Writing N new files into one folder reads it once, not once per file.
TEST(PathMapping, NewFilesInOneFolderReadItOnce) {
  test::TempDrive drive('c');
  ASSERT_TRUE(CreateFolder("c:\\Many"));
  const uint64_t reads = posix::FolderReads();
  // Each of the 500 files is looked up as missing, created under one case and then found under
  // another. All of this may cost at most 2 folder reads.
  for (int i = 0; i < 500; ++i) {
    const std::string name = "c:\\MANY\\File" + std::to_string(i) + ".txt";
    ASSERT_FALSE(FileExists(name));
    ASSERT_TRUE(File::Open(name, {Access::Write, kShareRead, Disposition::CreateNew, false}).valid());
    ASSERT_TRUE(FileExists("c:\\many\\FILE" + std::to_string(i) + ".TXT"));
  }
  EXPECT_LE(posix::FolderReads() - reads, 2u);
}

// More changes than the kernel queues for a reader: the names kept are dropped and read again.
TEST(PathMapping, CaseBlindLookupsSurviveALostEvent) {
  std::ifstream limit_file("/proc/sys/fs/inotify/max_queued_events");
  size_t limit = 0;
  // The test is skipped when the queue limit cannot be read or exceeds 100000, since writing that
  // many files would take too long.
  if (!(limit_file >> limit) || limit > 100000) GTEST_SKIP() << "no inotify queue limit to exceed";
  test::TempDrive drive('c');
  const std::string dir = drive.native() + "/Full";
  test::WriteNativeFile(dir + "/First.txt", "1");
  EXPECT_TRUE(FileExists("c:\\full\\FIRST.TXT"));
  // The test writes limit+1 files, one more than the queue holds. The removal and creation after
  // them must still be seen, so the kept names have to be read again.
  for (size_t i = 0; i <= limit; ++i) test::WriteNativeFile(dir + "/n" + std::to_string(i), "");
  std::filesystem::remove(dir + "/First.txt");
  test::WriteNativeFile(dir + "/Last.txt", "2");
  EXPECT_FALSE(FileExists("c:\\full\\FIRST.TXT"));
  EXPECT_TRUE(FileExists("c:\\full\\LAST.TXT"));
}

TEST(SymbolicLinks, SeenAndRemovedAsLinks) {
  test::TempDrive drive('c');
  test::WriteNativeFile(drive.native() + "/outside/sentinel.txt", "keep");
  std::filesystem::create_directory_symlink(drive.native() + "/outside", drive.native() + "/dirlink");
  std::filesystem::create_symlink(drive.native() + "/outside/sentinel.txt", drive.native() + "/filelink");

  // A link reports the reparse-point bit, plus directory for a link to a folder or archive for a
  // link to a file.
  EXPECT_EQ(Attributes("c:\\dirlink"), attr::kReparsePoint | attr::kDirectory);
  EXPECT_EQ(Attributes("c:\\filelink"), attr::kReparsePoint | attr::kArchive);
  auto entries = ListFolder("c:\\", "*link");
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 2u);
  // Windows' order puts "dirlink" before "filelink". The size is 0 for a link, whatever its target
  // holds.
  EXPECT_EQ((*entries)[0].name, "dirlink");
  EXPECT_TRUE((*entries)[0].attributes & attr::kReparsePoint);
  EXPECT_EQ((*entries)[0].size, 0u);

  // RemoveFolder on the folder link, named in other letter case, removes the link itself. The
  // sentinel behind it stays.
  EXPECT_TRUE(RemoveFolder("c:\\DIRLINK"));
  EXPECT_TRUE(DeleteFile("c:\\filelink"));
  EXPECT_EQ(test::ReadNativeFile(drive.native() + "/outside/sentinel.txt"), "keep");
  EXPECT_FALSE(RemoveFolder("c:\\outside\\sentinel.txt"));
  EXPECT_EQ(LastError(), 267u);
}

// A working tree holding links (to a folder, to a file) and a FIFO goes without following a link;
// a link given as the tree goes as a link.
TEST(SymbolicLinks, RemoveTreeDeletesLinksNotWhatTheyLeadTo) {
  test::TempDrive drive('c');
  test::WriteNativeFile(drive.native() + "/outside/sentinel.txt", "keep");
  test::WriteNativeFile(drive.native() + "/work/sub/file.txt", "x");
  std::filesystem::create_directory_symlink(drive.native() + "/outside", drive.native() + "/work/sub/dirlink");
  std::filesystem::create_symlink(drive.native() + "/outside/sentinel.txt", drive.native() + "/work/filelink");
  ASSERT_EQ(mkfifo((drive.native() + "/work/fifo").c_str(), 0644), 0);
  std::filesystem::create_directory_symlink(drive.native() + "/outside", drive.native() + "/treelink");

  EXPECT_TRUE(RemoveTree("c:\\work"));
  // symlink_status does not follow links, so this checks the name itself, not a target that still
  // exists.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(drive.native() + "/work")));
  // A tree given as a link to a folder is removed as that link, and the folder it leads to keeps
  // its file.
  EXPECT_TRUE(RemoveTree("c:\\treelink"));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(drive.native() + "/treelink")));
  EXPECT_EQ(test::ReadNativeFile(drive.native() + "/outside/sentinel.txt"), "keep");
}

TEST(Listing, WindowsOrderAndExtensionCorners) {
  test::TempDrive drive('c');
  for (const char* name : {"b.txt", "A.txt", "Я.txt", "а.txt", "c.txtx", "noext", "z."}) {
    test::WriteNativeFile(drive.NativePath(name), "");
  }
  auto entries = ListFolder("c:\\", "*.*");
  ASSERT_TRUE(entries);
  std::vector<std::string> names;
  for (auto& e : *entries) names.push_back(e.name);
  // "." and ".." first, then upper-cased order: Latin before Cyrillic.
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", "A.txt", "b.txt", "c.txtx", "noext", "z.", "а.txt", "Я.txt"}));
  auto txt = ListFolder("c:\\", "*.txt");
  ASSERT_TRUE(txt);
  // Four names match "*.txt": "A.txt", "b.txt", "а.txt" and "Я.txt".
  EXPECT_EQ(txt->size(), 4u);  // c.txtx is not one of them
  auto bare = ListFolder("c:\\", "*.");  // names without an extension, "." and ".." among them
  ASSERT_TRUE(bare);
  names.clear();
  for (auto& e : *bare) names.push_back(e.name);
  // The listing's own order is checked here, unsorted. "z." counts as having no extension.
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", "noext", "z."}));
}

// A folder of thousands of entries is looked at by several threads; the listing is the same: every
// entry once, with its own size and kind, in Windows' order.
TEST(Listing, ALargeFolderListsLikeASmallOne) {
  test::TempDrive drive('c');
  constexpr int kFiles = 5000;
  // "Folder" sorts before every "PAGE"/"page" name upper-cased. The zero-padded numbers keep
  // creation order equal to Windows' order, while byte order would put every "PAGE" before every
  // "page".
  std::vector<std::string> expected = {".", "..", "Folder"};
  for (int i = 0; i < kFiles; ++i) {
    // Letter case alternates, so byte order and Windows' order differ.
    char name[16];
    std::snprintf(name, sizeof name, i % 2 ? "page%05d.htm" : "PAGE%05d.HTM", i);
    test::WriteNativeFile(drive.NativePath(name), std::string(static_cast<size_t>(i % 97), 'x'));
    expected.push_back(name);
  }
  ASSERT_TRUE(CreateFolder("c:\\Folder"));
  const auto entries = ListFolder("c:\\", "*");
  ASSERT_TRUE(entries);
  std::vector<std::string> names;
  for (const FolderEntry& entry : *entries) {
    names.push_back(entry.name);
    if (entry.name.starts_with("page") || entry.name.starts_with("PAGE")) {
      // The digits at offset 4 give the index, so "page00100.htm" must hold 100 % 97 = 3 bytes.
      EXPECT_EQ(entry.size, static_cast<uint64_t>(std::stoi(entry.name.substr(4, 5)) % 97)) << entry.name;
      EXPECT_EQ(entry.attributes & attr::kDirectory, 0u) << entry.name;
    } else if (entry.name == "Folder") {
      EXPECT_NE(entry.attributes & attr::kDirectory, 0u);
    }
  }
  EXPECT_EQ(names, expected);
}

TEST(Process, VersionAndMetricsFromConfiguration) {
  ConfigGuard guard;
  // DefaultOSVersion is fixed in code, and these are its fields as the test expects them.
  const OSVersionRecord seven = DefaultOSVersion();
  EXPECT_EQ(seven.major, 6u);
  EXPECT_EQ(seven.minor, 1u);
  EXPECT_EQ(seven.build, 7601u);
  EXPECT_EQ(seven.platform_id, 2u);
  EXPECT_STREQ(seven.service_pack_text, "Service Pack 1");
  EXPECT_EQ(seven.product_type, 1);

  PlatformConfig config = CurrentConfig();
  config.os_version.reset();
  config.processor_architecture = 0;
  config.server_r2 = 1;
  config.screen = {800, 600};
  config.desktop_folder = "c:\\Users\\me\\Desktop";
  ASSERT_TRUE(Configure(config));
  // The last error is zeroed first, so a nonzero value afterwards comes from the failing query.
  SetLastError(0);
  EXPECT_FALSE(QueryOSVersion());
  EXPECT_NE(LastError(), 0u);
  EXPECT_EQ(ProcessorArchitecture(), 0);
  EXPECT_EQ(ServerR2Metric(), 1);
  EXPECT_EQ(ScreenSize().width, 800);
  EXPECT_EQ(DesktopFolderFromRegistry(), "c:\\Users\\me\\Desktop");
  // With no desktop folder configured, the lookup returns nothing, not an empty string.
  config.desktop_folder.reset();
  ASSERT_TRUE(Configure(config));
  EXPECT_FALSE(DesktopFolderFromRegistry());
}

TEST(Environment, ConfigureFromVariables) {
  ConfigGuard guard;
  // TLX_DRIVES holds ParseDrive items separated by semicolons.
  setenv("TLX_DRIVES", "c=/tmp:fixed;e=:removable-no-medium;f=/tmp:fixed:77", 1);
  setenv("TLX_DESKTOP", "c:\\Desktop", 1);
  setenv("TLX_WINDOWS", "c:\\WIN", 1);
  std::string error;
  EXPECT_TRUE(ConfigureFromEnvironment(&error)) << error;
  // The drives c, e and f give bits 2, 4 and 5: 4+16+32 = 52.
  EXPECT_EQ(LogicalDrives(), (1u << 2) | (1u << 4) | (1u << 5));
  EXPECT_EQ(FreeBytes("f:"), 77u);
  EXPECT_EQ(DesktopFolderFromRegistry(), "c:\\Desktop");
  EXPECT_EQ(WindowsFolder(), "c:\\WIN");

  setenv("TLX_DRIVES", "c=/tmp:fixed;x", 1);
  EXPECT_FALSE(ConfigureFromEnvironment(&error));
  // The rejected item appears quoted in the error.
  EXPECT_NE(error.find("\"x\""), std::string::npos) << error;
  // The guard restores only the configuration, so the variables are removed here.
  unsetenv("TLX_DRIVES");
  unsetenv("TLX_DESKTOP");
  unsetenv("TLX_WINDOWS");
}

TEST(Errors, EnglishWindowsTexts) {
  struct Case {
    uint32_t code;
    const char* text;
  };
  const Case cases[] = {
      {2, "The system cannot find the file specified."},
      {3, "The system cannot find the path specified."},
      {5, "Access is denied."},
      {32, "The process cannot access the file because it is being used by another process."},
      {80, "The file exists."},
      {112, "There is not enough space on the disk."},
      {183, "Cannot create a file when that file already exists."},
  };
  for (const Case& c : cases) EXPECT_EQ(SystemMessage(c.code), c.text);
  // An unknown code gives an empty text.
  EXPECT_EQ(SystemMessage(999999), "");
}

TEST(Errors, NoSpaceIsDiskFull) {
  // Both no-space and over-quota count as disk full.
  EXPECT_EQ(posix::WinError(ENOSPC), err::kDiskFull);
  EXPECT_EQ(posix::WinError(EDQUOT), err::kDiskFull);
}

// Where a file is expected, a FIFO, a device, a socket or a link to one is refused at once: nothing
// waits for a writer, nothing reads /dev/zero for ever, nothing is written into /dev/full.
TEST(SpecialFiles, RefusedAtOnceByEveryOpen) {
  test::TempDrive drive;
  ASSERT_EQ(mkfifo(drive.NativePath("fifo").c_str(), 0666), 0);
  std::filesystem::create_symlink("/dev/zero", drive.NativePath("zero"));
  std::filesystem::create_symlink("/dev/full", drive.NativePath("full"));
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = drive.NativePath("sock");
  // The address is zero-filled, so a path shorter than sun_path keeps its terminating zero after
  // the copy.
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::copy(socket_path.begin(), socket_path.end(), address.sun_path);
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  test::WriteNativeFile(drive.NativePath("plain"), "x");

  for (const char* name : {"fifo", "zero", "full", "sock"}) {
    SCOPED_TRACE(name);
    const std::string path = drive.Path(name);
    EXPECT_EQ(KindOf(path), FileKind::kSpecial);
    for (Disposition disposition : {Disposition::OpenExisting, Disposition::OpenAlways, Disposition::CreateAlways}) {
      // OpenExisting is tried for reading, the creating dispositions for writing. Every one is
      // refused with the same code.
      const Access access = disposition == Disposition::OpenExisting ? Access::Read : Access::Write;
      EXPECT_FALSE(File::Open(path, {access, kShareRead, disposition}).valid());
      EXPECT_EQ(LastError(), err::kCantAccessFile);
    }
    EXPECT_FALSE(Mapping::OpenReadOnly(path).valid());
    EXPECT_EQ(LastError(), err::kCantAccessFile);
    EXPECT_FALSE(Mapping::CreateReadWrite(path, 10).valid());
    EXPECT_FALSE(CopyFile(path, drive.Path("copy"), false));
    EXPECT_EQ(LastError(), err::kCantAccessFile);
    // A special file as the copy target is refused too. The later check that "copy" never appeared
    // covers the other direction.
    EXPECT_FALSE(CopyFile(drive.Path("plain"), path, false));
  }
  // A listing tells them apart by itself (kDevice, links followed), so a caller needs no look per entry.
  const auto entries = ListFolder(drive.root(), "*");
  ASSERT_TRUE(entries);
  for (const FolderEntry& entry : *entries) {
    if (entry.name == "." || entry.name == "..") continue;
    SCOPED_TRACE(entry.name);
    // The links to /dev/zero and /dev/full are followed, so they report kDevice like the FIFO and
    // the socket. Only "plain" lacks the bit.
    EXPECT_EQ((entry.attributes & attr::kDevice) != 0, entry.name != "plain");
  }
  // The socket is closed only after the listing, so the bound name exists throughout the checks
  // above.
  close(sock);
  EXPECT_EQ(KindOf(drive.Path("plain")), FileKind::kRegular);
  EXPECT_EQ(KindOf(drive.root()), FileKind::kFolder);
  EXPECT_EQ(KindOf(drive.Path("missing")), FileKind::kMissing);
  EXPECT_FALSE(test::NativeExists(drive.NativePath("copy")));
  EXPECT_EQ(SystemMessage(err::kCantAccessFile), "The file cannot be accessed by the system.");
}

}  // namespace
}  // namespace tlx::platform
