// The uninstaller end to end, in process: the sample distribution installed by RunCommandLine as
// setup.exe /VERYSILENT would, then removed with /UNINSTALL. Several installations side by side, each
// with its own registration; records and entries that cannot be trusted refused with nothing
// removed; files changed since kept; an undo that leaves a file keeping the marker for the next run;
// the takeover refusing a distribution; and every file-system operation of a removal failing in turn.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>

#include "app/command_line.h"
#include "app/setup_exit.h"
#include "package/undo/install_marker.h"
#include "package/undo/install_record.h"
#include "package/undo/uninstall_entry.h"
#include "platform/child_process.h"
#include "platform/fault_injection.h"
#include "platform/file.h"
#include "platform/fs.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "support/files.h"
#include "support/temp_drive.h"
#include "tools/install_expectation.h"
#include "tools/install_scope.h"

namespace tlx::app {
namespace {

namespace fs = std::filesystem;
using test::ReadNativeFile;
using test::TreeState;
using test::WriteNativeFile;

class UninstallE2eTest : public ::testing::Test {
 public:
  UninstallE2eTest() {
    test::BuildSampleDistribution(dist_drive_);
    fs::create_directories(target_.NativePath("Desktop"));
    WriteNativeFile(target_.NativePath("outside/sentinel.txt"), "the user's");
    platform::SetCurrentFolder(dist_drive_.Path("dist"));
  }

  int Run(std::vector<std::string> args, const std::function<void(const std::string&)>& line = {}) {
    out.clear();
    err.clear();
    return RunCommandLine(args, false, nullptr,
                          [&](const std::string& t) {
                            out += t;
                            if (line) line(t);
                          },
                          [this](const std::string& t) { err += t; });
  }
  int Install(const std::string& dir) {
    platform::SetCurrentFolder(dist_drive_.Path("dist"));  // a failed run may have left Setup current
    return Run({"/VERYSILENT", "/DIR=" + dir});
  }

  // Drive c: without the registry file (compared by its keys) and the logs.
  std::map<std::string, std::string> Drive() const {
    std::map<std::string, std::string> state = TreeState(target_.native());
    std::erase_if(state, [](const auto& item) { return item.first == "registry.ini" || item.first.ends_with(".log"); });
    return state;
  }
  std::map<std::string, std::string> Below(const std::string& folder) const {
    std::map<std::string, std::string> state;
    for (const auto& [path, what] : Drive()) {
      if (path == folder || path.starts_with(folder + "/")) state[path] = what;
    }
    return state;
  }
  std::optional<platform::RegistryValues> Entry(const std::string& key_name) const {
    return platform::ReadUserRegistryKey(package::UninstallKeyPath(key_name));
  }
  std::string Value(const std::string& key_name, const std::string& name) const {
    const auto values = Entry(key_name);
    const platform::RegistryValue* value = values ? platform::FindRegistryValue(*values, name) : nullptr;
    return value ? value->text : std::string();
  }
  // The key names below the Uninstall key that are the suite's.
  std::vector<std::string> SuiteKeys() const {
    std::vector<std::string> keys;
    for (const std::string& line : Lines(ReadNativeFile(target_.NativePath("registry.ini")))) {
      const std::string prefix = "[HKEY_CURRENT_USER\\" + std::string(package::kUninstallKeyParent) + "\\";
      if (line.starts_with(prefix)) keys.push_back(line.substr(prefix.size(), line.size() - prefix.size() - 1));
    }
    return keys;
  }
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      start = end + 1;
    }
    return lines;
  }

  test::TempDrive target_{'c'};
  test::TempDrive dist_drive_{'d'};
  test::InstallSettingsScope settings_{"c:\\Desktop", target_.NativePath("registry.ini")};
  std::string out, err;
};

// Two installations side by side: two keys, two shortcuts; removing either leaves the other
// installed and listed, and a reinstallation into the same folder takes the same key again.
TEST_F(UninstallE2eTest, TwoInstallationsKeepTwoRegistrations) {
  const std::map<std::string, std::string> before = Drive();
  ASSERT_EQ(Install("c:\\a"), 0) << err;
  ASSERT_EQ(Install("c:\\b"), 0) << err;
  const std::vector<std::string> keys = SuiteKeys();
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0], "TlxSetup5_320");
  const std::string second = keys[1];
  EXPECT_TRUE(second.starts_with("TlxSetup5_320_")) << second;
  EXPECT_EQ(Value("TlxSetup5_320", "InstallLocation"), "c:\\a");
  EXPECT_EQ(Value("TlxSetup5_320", "DisplayName"), "ТЛК 5 (редакция 3.2.0)");
  EXPECT_EQ(Value(second, "InstallLocation"), "c:\\b");
  EXPECT_EQ(Value(second, "DisplayName"), "ТЛК 5 (редакция 3.2.0) (c:\\b)");
  EXPECT_EQ(Value(second, "QuietUninstallString"), "\"c:\\b\\Uninstall.exe\" /UNINSTALL /VERYSILENT");
  EXPECT_NE(Value(second, "InstallId"), Value("TlxSetup5_320", "InstallId"));
  ASSERT_TRUE(fs::exists(target_.NativePath("Desktop/ТЛК5_320.LNK")));
  ASSERT_TRUE(fs::exists(target_.NativePath("Desktop/ТЛК5_320(1).LNK")));

  // The first goes; the second stays as it was, listed, with its shortcut.
  const std::map<std::string, std::string> b = Below("b");
  const std::string b_link = ReadNativeFile(target_.NativePath("Desktop/ТЛК5_320(1).LNK"));
  ASSERT_EQ(Run({"/UNINSTALL", "/VERYSILENT", "/DIR=c:\\a"}), 0) << err;
  EXPECT_FALSE(fs::exists(target_.NativePath("a")));
  EXPECT_FALSE(Entry("TlxSetup5_320"));
  EXPECT_EQ(Below("b"), b);
  EXPECT_EQ(ReadNativeFile(target_.NativePath("Desktop/ТЛК5_320(1).LNK")), b_link);
  EXPECT_EQ(Value(second, "InstallLocation"), "c:\\b");

  // Installed anew, the first folder takes the first key again (free now); the second's stays.
  ASSERT_EQ(Install("c:\\a"), 0) << err;
  EXPECT_EQ(Value("TlxSetup5_320", "InstallLocation"), "c:\\a");
  ASSERT_EQ(Run({"/UNINSTALL", "/VERYSILENT", "/DIR=c:\\b"}), 0) << err;
  EXPECT_FALSE(Entry(second));
  EXPECT_EQ(Value("TlxSetup5_320", "InstallLocation"), "c:\\a");
  // Without /DIR the registered first installation is the one removed.
  ASSERT_EQ(Run({"/UNINSTALL", "/VERYSILENT"}), 0) << err;
  EXPECT_EQ(Drive(), before);
  EXPECT_TRUE(SuiteKeys().empty());
}

// An installation for every user of the machine beside one for the current user: the machine's key
// below HKEY_LOCAL_MACHINE and its shortcut on the all-users desktop, the user's under
// HKEY_CURRENT_USER on the user's desktop, never one key name for both. Without administrator
// rights /ALLUSERS ends with 1 before anything is written and the machine's installation is not
// removed (2); an administrator's /UNINSTALL finds it through its key and leaves the user's alone.
TEST_F(UninstallE2eTest, AnInstallationForEveryUserBesideOneForTheUser) {
  fs::create_directories(target_.NativePath("Public/Desktop"));
  platform::PlatformConfig config = platform::CurrentConfig();
  config.common_desktop_folder = "c:\\Public\\Desktop";
  platform::Configure(config);
  const auto set_administrator = [](bool yes) {
    platform::PlatformConfig changed = platform::CurrentConfig();
    changed.administrator = yes;
    platform::Configure(changed);
  };
  const auto keys = [&](const char* root) {
    std::vector<std::string> found;
    const std::string prefix = "[" + std::string(root) + "\\" + package::kUninstallKeyParent + "\\";
    for (const std::string& line : Lines(ReadNativeFile(target_.NativePath("registry.ini")))) {
      if (line.starts_with(prefix)) found.push_back(line.substr(prefix.size(), line.size() - prefix.size() - 1));
    }
    return found;
  };
  const auto machine_value = [](const std::string& key_name, const std::string& name) {
    const auto values = platform::ReadRegistryKey(platform::Scope::kAllUsers, package::UninstallKeyPath(key_name));
    const platform::RegistryValue* value = values ? platform::FindRegistryValue(*values, name) : nullptr;
    return value ? value->text : std::string();
  };
  const std::map<std::string, std::string> before = Drive();

  // Refused without administrator rights: only the log is written, and it says why.
  set_administrator(false);
  EXPECT_EQ(Run({"/VERYSILENT", "/ALLUSERS", "/DIR=c:\\m", "/LOG=c:\\refused.log", "/SAVEINF=c:\\answers.ini"}), 1);
  EXPECT_NE(err.find("требует прав администратора"), std::string::npos) << err;
  EXPECT_NE(ReadNativeFile(target_.NativePath("refused.log")).find("требует прав администратора"), std::string::npos);
  EXPECT_EQ(Drive(), before);
  EXPECT_FALSE(fs::exists(target_.NativePath("registry.ini")));
  set_administrator(true);

  ASSERT_EQ(Run({"/VERYSILENT", "/ALLUSERS", "/DIR=c:\\m"}), 0) << err;
  EXPECT_EQ(keys("HKEY_LOCAL_MACHINE"), std::vector<std::string>{"TlxSetup5_320"});
  EXPECT_TRUE(keys("HKEY_CURRENT_USER").empty());
  EXPECT_EQ(machine_value("TlxSetup5_320", "InstallLocation"), "c:\\m");
  EXPECT_EQ(machine_value("TlxSetup5_320", "DisplayVersion"), "3.2.0");
  EXPECT_EQ(machine_value("TlxSetup5_320", "QuietUninstallString"), "\"c:\\m\\Uninstall.exe\" /UNINSTALL /VERYSILENT");
  EXPECT_TRUE(fs::exists(target_.NativePath("Public/Desktop/ТЛК5_320.LNK")));
  EXPECT_TRUE(fs::is_empty(target_.NativePath("Desktop")));
  EXPECT_NE(ReadNativeFile(target_.NativePath("m/Uninstall.lst")).find("\r\nScope=machine\r\n"), std::string::npos);

  // The user's own installation takes a key name of its own.
  ASSERT_EQ(Install("c:\\u"), 0) << err;
  const std::vector<std::string> user_keys = keys("HKEY_CURRENT_USER");
  ASSERT_EQ(user_keys.size(), 1u);
  EXPECT_TRUE(user_keys[0].starts_with("TlxSetup5_320_")) << user_keys[0];
  EXPECT_EQ(Value(user_keys[0], "InstallLocation"), "c:\\u");
  EXPECT_EQ(keys("HKEY_LOCAL_MACHINE"), std::vector<std::string>{"TlxSetup5_320"});
  EXPECT_TRUE(fs::exists(target_.NativePath("Desktop/ТЛК5_320.LNK")));
  EXPECT_EQ(ReadNativeFile(target_.NativePath("u/Uninstall.lst")).find("Scope="), std::string::npos);
  EXPECT_NE(ReadNativeFile(target_.NativePath("u/Uninstall.lst")).find("\r\nOwner=" + platform::UserId() + "\r\n"),
            std::string::npos);
  EXPECT_EQ(ReadNativeFile(target_.NativePath("m/Uninstall.lst")).find("Owner="), std::string::npos);
  const std::map<std::string, std::string> user_installation = Below("u");
  const std::string user_link = ReadNativeFile(target_.NativePath("Desktop/ТЛК5_320.LNK"));

  // Without administrator rights the machine's installation stays, found by its key or named.
  set_administrator(false);
  const std::map<std::string, std::string> both = Drive();
  for (const std::vector<std::string>& args : {std::vector<std::string>{"/UNINSTALL", "/VERYSILENT"},
                                               std::vector<std::string>{"/UNINSTALL", "/VERYSILENT", "/DIR=c:\\m"}}) {
    EXPECT_EQ(Run(args), static_cast<int>(ESetupExit::ese_Refused)) << args.back();
    EXPECT_NE(err.find("только администратор"), std::string::npos) << err;
    EXPECT_EQ(Drive(), both);
    EXPECT_EQ(machine_value("TlxSetup5_320", "InstallLocation"), "c:\\m");
  }
  set_administrator(true);

  // An administrator's /UNINSTALL finds it by the machine's key; the user's installation stays.
  ASSERT_EQ(Run({"/UNINSTALL", "/VERYSILENT"}), 0) << err;
  EXPECT_FALSE(fs::exists(target_.NativePath("m")));
  EXPECT_FALSE(fs::exists(target_.NativePath("Public/Desktop/ТЛК5_320.LNK")));
  EXPECT_TRUE(keys("HKEY_LOCAL_MACHINE").empty());
  EXPECT_EQ(keys("HKEY_CURRENT_USER"), user_keys);
  EXPECT_EQ(Below("u"), user_installation);
  EXPECT_EQ(ReadNativeFile(target_.NativePath("Desktop/ТЛК5_320.LNK")), user_link);

  // Another user, an administrator too, is refused the user's installation, named by its folder.
  const std::string owner = platform::UserId();
  platform::PlatformConfig other = platform::CurrentConfig();
  other.user_id = "uid:4242";
  platform::Configure(other);
  const std::map<std::string, std::string> users = Drive();
  EXPECT_EQ(Run({"/UNINSTALL", "/VERYSILENT", "/DIR=c:\\u"}), static_cast<int>(ESetupExit::ese_Refused));
  EXPECT_NE(err.find("установка сделана для другого пользователя (" + owner + ")"), std::string::npos) << err;
  EXPECT_EQ(Drive(), users);
  EXPECT_EQ(keys("HKEY_CURRENT_USER"), user_keys);
  other.user_id.reset();
  platform::Configure(other);

  ASSERT_EQ(Run({"/UNINSTALL", "/VERYSILENT", "/DIR=c:\\u"}), 0) << err;
  EXPECT_EQ(Drive(), before);
  EXPECT_TRUE(SuiteKeys().empty());
}

// Records and entries that do not hold: refused with 2, the refusal named, nothing removed.
TEST_F(UninstallE2eTest, RecordsAndEntriesThatDoNotHoldAreRefusedAndNothingIsRemoved) {
  ASSERT_EQ(Install("c:\\tlx5_320"), 0) << err;
  const std::string record = target_.NativePath("tlx5_320/Uninstall.lst");
  const std::string written = ReadNativeFile(record);
  const struct Case {
    const char* name;
    std::function<void()> spoil;
    std::vector<std::string> args;
    const char* named;  // a part of the refusal's text
  } cases[] = {
      {"a record cut short", [&] { WriteNativeFile(record, written.substr(0, written.size() / 2)); },
       {"/DIR=c:\\tlx5_320"}, "запись оборвана"},
      {"a record with a line removed",
       [&] {
         std::string text = written;
         const size_t line = text.find("Exe\\");
         text.erase(text.rfind('\n', line) + 1, text.find('\n', line) - text.rfind('\n', line));
         WriteNativeFile(record, text);
       },
       {"/DIR=c:\\tlx5_320"}, "строк вместо"},
      {"a record of an earlier program",
       [&] { WriteNativeFile(record, "[Setup]\r\nVersion=3.2.0\r\nDir=c:\\tlx5_320\r\n[Files]\r\nExe\\tlx.exe\r\n"); },
       {"/DIR=c:\\tlx5_320"}, "прежней программы установки"},
      {"a record copied into the user's documents",
       [&] { WriteNativeFile(target_.NativePath("Documents/Uninstall.lst"), written); }, {"/DIR=c:\\Documents"},
       "записан для папки c:\\tlx5_320"},
      {"an entry planted to name the user's documents",
       [&] {
         WriteNativeFile(target_.NativePath("Documents/Uninstall.lst"), written);
         platform::RegistryValues values = *Entry("TlxSetup5_320");
         for (platform::RegistryValue& value : values) {
           if (value.name == "InstallLocation") value.text = "c:\\Documents";
         }
         ASSERT_TRUE(platform::WriteUserRegistryKey(package::kUninstallKey, values));
       },
       {}, "записан для папки c:\\tlx5_320"},
      {"an entry whose folder holds another installation's record",
       [&] {
         platform::RegistryValues values = *Entry("TlxSetup5_320");
         for (platform::RegistryValue& value : values) {
           if (value.name == "InstallId") value.text = package::NewInstallationId();
         }
         ASSERT_TRUE(platform::WriteUserRegistryKey(package::kUninstallKey, values));
       },
       {}, "записана другая установка"},
  };
  const platform::RegistryValues entry = *Entry("TlxSetup5_320");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.spoil();
    const std::map<std::string, std::string> before = Drive();
    const platform::RegistryValues spoilt_entry = *Entry("TlxSetup5_320");
    std::vector<std::string> args = {"/UNINSTALL", "/VERYSILENT"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(Run(args), static_cast<int>(ESetupExit::ese_Refused));
    EXPECT_NE(err.find(c.named), std::string::npos) << err;
    EXPECT_NE(err.find("Ничего не удалено"), std::string::npos) << err;
    EXPECT_EQ(Drive(), before);
    EXPECT_EQ(Entry("TlxSetup5_320"), spoilt_entry);
    // Back as installed, for the next case.
    WriteNativeFile(record, written);
    fs::remove_all(target_.NativePath("Documents"));
    ASSERT_TRUE(platform::WriteUserRegistryKey(package::kUninstallKey, entry));
  }
  EXPECT_EQ(Run({"/UNINSTALL", "/VERYSILENT"}), 0) << err;
}

// Files the user changed stay, named in the closing message, with the folders that hold them.
TEST_F(UninstallE2eTest, FilesChangedSinceTheInstallationAreKeptAndNamed) {
  ASSERT_EQ(Install("c:\\tlx5_320"), 0) << err;
  const std::string nsi = target_.NativePath("tlx5_320/Rus/UserNsi/userrus.nsi");
  ASSERT_TRUE(fs::exists(nsi));
  WriteNativeFile(nsi, ReadNativeFile(nsi) + "the user's own line\r\n");
  ASSERT_EQ(Run({"/UNINSTALL", "/VERYSILENT", "/LOG=c:\\uninstall.log"}), 0) << err;
  std::map<std::string, std::string> left = Below("tlx5_320");
  EXPECT_EQ(left.size(), 4u);  // the file, its folder, Rus, and the installation folder
  EXPECT_TRUE(left.contains("tlx5_320/Rus/UserNsi/userrus.nsi"));
  const std::string log = ReadNativeFile(target_.NativePath("uninstall.log"));
  EXPECT_NE(log.find("c:\\tlx5_320\\Rus\\UserNsi\\userrus.nsi - изменён после установки — оставлен"), std::string::npos)
      << log;
  EXPECT_NE(log.find("Папка c:\\tlx5_320 оставлена"), std::string::npos) << log;
  EXPECT_FALSE(Entry("TlxSetup5_320"));
}

// The undo of a failed installation cannot remove a file the new program holds open (as a virus
// scanner would): the marker stays, the message says so, and the next run takes the folder over.
TEST_F(UninstallE2eTest, AnUndoThatLeavesAFileKeepsTheMarkerAndTheNextRunFinishes) {
  // The last volume damaged, so that the installation fails after writing files.
  std::string last;
  for (const auto& entry : fs::directory_iterator(dist_drive_.NativePath("dist/Setup"))) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("TlxStp5_320.") && name > last) last = name;
  }
  const std::string volume = dist_drive_.NativePath("dist/Setup/" + last);
  const std::string good = ReadNativeFile(volume);
  std::string bad = good;
  bad[bad.size() / 2] ^= 1;
  WriteNativeFile(volume, bad);
  platform::File held;
  const auto hold = [&](const std::string& line) {
    const size_t at = line.find(" file: c:\\tlx5_320\\");
    if (held.valid() || at == std::string::npos) return;
    platform::OpenOptions options;
    options.share = platform::kShareRead;  // no deleting while it is open
    held = platform::File::Open(line.substr(at + 7, line.find(" (", at) - at - 7), options);
  };
  EXPECT_EQ(Run({"/SILENT", "/DIR=c:\\tlx5_320"}, hold), 4);
  ASSERT_TRUE(held.valid());
  EXPECT_TRUE(package::HoldsInstallMarker("c:\\tlx5_320"));
  EXPECT_NE(err.find("Повторная установка в эту же папку удалит оставшееся"), std::string::npos) << err;
  held.Close();

  WriteNativeFile(volume, good);
  ASSERT_EQ(Install("c:\\tlx5_320"), 0) << err;
  EXPECT_FALSE(package::HoldsInstallMarker("c:\\tlx5_320"));
  EXPECT_EQ(Run({"/UNINSTALL", "/VERYSILENT"}), 0) << err;
  EXPECT_FALSE(fs::exists(target_.NativePath("tlx5_320")));
}

// A folder holding the marker of an unfinished installation is not emptied when it holds a
// distribution or is where the setup program runs from: refused, nothing deleted.
TEST_F(UninstallE2eTest, TheTakeoverRefusesADistribution) {
  fs::copy(dist_drive_.NativePath("dist"), target_.NativePath("copy"), fs::copy_options::recursive);
  WriteNativeFile(target_.NativePath("copy/mine.txt"), "the user's");
  package::WriteInstallMarker("c:\\copy");
  const std::map<std::string, std::string> before = Drive();
  EXPECT_EQ(Run({"/VERYSILENT", "/DIR=c:\\copy"}), static_cast<int>(ESetupExit::ese_Refused));
  EXPECT_NE(err.find("очистить её нельзя: в ней дистрибутив"), std::string::npos) << err;
  EXPECT_EQ(Drive(), before);

  // The folder the installation runs in, marked, without a distribution of its own.
  fs::remove_all(target_.NativePath("copy/Setup"));
  fs::remove(target_.NativePath("copy/TlxSetup_5_320.cfg"));
  fs::create_directories(target_.NativePath("copy/sub"));
  ASSERT_TRUE(platform::SetCurrentFolder("c:\\copy\\sub"));
  const std::map<std::string, std::string> current = Drive();
  CommandLineIo io;
  io.out = [](const std::string&) {};
  io.err = [this](const std::string& t) { err = t; };
  io.distribution = dist_drive_.Path("dist");
  const int code = RunCommandLine({"/VERYSILENT", "/DIR=c:\\copy"}, false, io);
  EXPECT_EQ(code, static_cast<int>(ESetupExit::ese_Refused));
  EXPECT_NE(err.find("в ней текущая папка"), std::string::npos) << err;
  EXPECT_EQ(Drive(), current);
}

// The uninstaller in the installation folder (tlxsetup's copy) runs on from a copy of itself in the
// temporary folder: its exit code is the copy's, and once it has ended the copy removes it, the
// folder and itself.
TEST_F(UninstallE2eTest, TheUninstallerRunsOnFromACopyAndRemovesItself) {
  const std::string temp = target_.NativePath("temp");
  fs::create_directories(temp);
  const std::vector<std::pair<const char*, std::string>> environment = {
      {"TLX_REGISTRY", target_.NativePath("registry.ini")}, {"TLX_DESKTOP", "c:\\Desktop"}, {"TMPDIR", temp}};
  for (const auto& [name, value] : environment) setenv(name, value.c_str(), 1);
  const fs::path start = fs::current_path();
  fs::current_path(dist_drive_.NativePath("dist"));
  const std::string drive = "c=" + target_.native();
  const std::optional<platform::ProgramResult> installed =
      platform::RunProgram({TLXSETUP_EXE, "--drive", drive, "/VERYSILENT", "/DIR=c:\\tlx5_320"});
  fs::current_path(start);
  ASSERT_TRUE(installed);
  ASSERT_EQ(installed->exit_code, 0) << installed->output;
  const std::string uninstaller = target_.NativePath("tlx5_320/Uninstall.exe");
  // Asked "no" in a run that cannot ask: answered with the default; a refusal reaches the starter too.
  WriteNativeFile(target_.NativePath("tlx5_320/Uninstall.lst"), "cut short");
  std::optional<platform::ProgramResult> removed =
      platform::RunProgram({uninstaller, "--drive", drive, "/UNINSTALL", "/VERYSILENT"});
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->exit_code, 2) << removed->output;
  EXPECT_NE(removed->output.find("Ничего не удалено"), std::string::npos) << removed->output;
  EXPECT_TRUE(fs::exists(uninstaller));
  EXPECT_TRUE(fs::is_empty(temp));
  fs::remove_all(target_.NativePath("tlx5_320"));
  fs::remove(target_.NativePath("registry.ini"));
  for (const auto& entry : fs::directory_iterator(target_.NativePath("Desktop"))) fs::remove(entry.path());

  fs::current_path(dist_drive_.NativePath("dist"));
  ASSERT_EQ(platform::RunProgram({TLXSETUP_EXE, "--drive", drive, "/VERYSILENT", "/DIR=c:\\tlx5_320"})->exit_code, 0);
  fs::current_path(start);
  removed = platform::RunProgram({uninstaller, "--drive", drive, "/UNINSTALL", "/VERYSILENT", "/LOG=c:\\u.log"});
  for (const auto& [name, value] : environment) unsetenv(name);
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->exit_code, 0) << removed->output;
  const std::string log = ReadNativeFile(target_.NativePath("u.log"));
  EXPECT_NE(log.find("from a copy of its uninstaller"), std::string::npos) << log;
  EXPECT_FALSE(fs::exists(target_.NativePath("tlx5_320")));
  EXPECT_TRUE(SuiteKeys().empty());
  EXPECT_TRUE(fs::is_empty(temp));  // the copy removed itself
}

// Every file-system operation of a removal failing in turn, each kind of failure in turn: the run
// ends with a clear exit code, nothing outside the installation is touched, whatever stays is
// named, and a second run finishes the removal.
TEST_F(UninstallE2eTest, EveryOperationOfARemovalFailingInTurnEndsCleanly) {
  const std::map<std::string, std::string> before = Drive();
  ASSERT_EQ(Install("c:\\tlx5_320"), 0) << err;
  const std::map<std::string, std::string> installed = Drive();
  const std::string registry = ReadNativeFile(target_.NativePath("registry.ini"));
  const fs::path saved = dist_drive_.NativePath("saved");
  fs::copy(target_.NativePath("tlx5_320"), saved, fs::copy_options::recursive);
  const std::string link = ReadNativeFile(target_.NativePath("Desktop/ТЛК5_320.LNK"));
  const auto restore = [&] {
    fs::remove_all(target_.NativePath("tlx5_320"));
    // Links to the saved files: a removal deletes names and never writes into a file.
    fs::copy(saved, target_.NativePath("tlx5_320"), fs::copy_options::recursive | fs::copy_options::create_hard_links);
    WriteNativeFile(target_.NativePath("Desktop/ТЛК5_320.LNK"), link);
    WriteNativeFile(target_.NativePath("registry.ini"), registry);
    fs::remove(target_.NativePath("u.log"));
  };
  // What an installation owns: the folder, its shortcut; the rest of the drive is the user's.
  const auto outside = [](std::map<std::string, std::string> state) {
    std::erase_if(state, [](const auto& item) {
      return item.first == "tlx5_320" || item.first.starts_with("tlx5_320/") || item.first == "Desktop/ТЛК5_320.LNK";
    });
    return state;
  };
  // No log: its lines are flushed one by one, and its failures have tests of their own.
  const std::vector<std::string> args = {"/UNINSTALL", "/VERYSILENT", "/DIR=c:\\tlx5_320"};
  const uint32_t errors[] = {platform::err::kAccessDenied, platform::err::kSharingViolation, platform::err::kDiskFull,
                             platform::err::kPathNotFound};
  platform::FaultPlan plan;
  uint64_t total = 0;
  {
    restore();
    platform::ScopedFaults counting(plan);
    ASSERT_EQ(Run(args), 0) << err;
    total = platform::FaultOpsCounted();
  }
  ASSERT_GT(total, 100u);
  std::map<int, int> ends;
  for (uint64_t nth = 1; nth <= total; ++nth) {
    restore();
    plan.nth = nth;
    plan.error = errors[nth % std::size(errors)];
    int code = 0;
    {
      platform::ScopedFaults failing(plan);
      code = Run(args);
    }
    SCOPED_TRACE("operation " + std::to_string(nth) + " of " + std::to_string(total) + " failing with " +
                 std::to_string(plan.error) + ": exit " + std::to_string(code) + ": " + err);
    ++ends[code];
    EXPECT_EQ(outside(Drive()), outside(installed));
    switch (code) {
      case 0:  // the failure was absorbed
        break;
      case 2:  // the record could not be read: refused, nothing touched
        EXPECT_EQ(Drive(), installed);
        break;
      case 4:  // named what stayed: a file, or the registry key (a file natively)
        EXPECT_TRUE(err.find("c:\\") != std::string::npos || err.find("HKEY_CURRENT_USER\\") != std::string::npos);
        break;
      default:
        ADD_FAILURE() << "unexpected exit code";
    }
    // The second run, from the uninstaller's own folder as Uninstall.exe runs, finishes the job.
    if (code != 0) {
      EXPECT_EQ(Run(args), 0) << err;
    }
    EXPECT_EQ(Drive(), before);
    EXPECT_TRUE(SuiteKeys().empty());
    if (HasFailure()) return;  // one failing point at a time: the first says the most
  }
  std::string summary;
  for (const auto& [code, count] : ends) summary += " exit " + std::to_string(code) + ": " + std::to_string(count);
  std::printf("%llu operations:%s\n", static_cast<unsigned long long>(total), summary.c_str());
}

}  // namespace
}  // namespace tlx::app
