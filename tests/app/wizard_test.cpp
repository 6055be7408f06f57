// The wizard's order and its ways out, driven by a scripted view and fake install actions.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

#include "app/wizard.h"
#include "config/config_record.h"
#include "drive_map.h"
#include "messages/recording_sink.h"
#include "messages/zerror.h"
#include "package/undo/install_marker.h"
#include "platform/error.h"
#include "platform/file.h"
#include "platform/fs.h"
#include "store/compound_builder.h"
#include "store/settings.h"
#include "store/settings_file.h"
#include "support/files.h"
#include "support/temp_drive.h"

namespace tlx::app {
namespace {

using Steps = std::vector<std::string>;

// Records each call of the wizard in steps, and plays the user's part in the folder and settings
// windows through replaceable callbacks.
class ScriptedView : public WizardView {
 public:
  void HideStartPanel() override { steps.push_back("hide start"); }
  void HideProgressPanel() override { steps.push_back("hide progress"); }
  std::optional<int32_t> ShowVariant() override {
    steps.push_back("variant");
    return variant;
  }
  bool ShowInsDir(TInsDir& window) override {
    steps.push_back("folder");
    required_label = window.LReq;
    required = window.Required;
    // A window that already reports Terminated counts as left: FormShow and the scripted callback
    // are skipped. The required label and space are still recorded before that.
    if (window.Terminated()) return false;
    window.FormShow();
    return folder(window);
  }
  void ShowSettings(store::TNstr& window) override {
    steps.push_back("settings");
    settings(window);
  }
  void ShowFinish() override { steps.push_back("finish"); }
  platform::Size Screen() const override { return {1024, 768}; }
  void CloseMain() override { steps.push_back("close"); }

  // The default is variant 1. An empty optional stands for refusing the variant window.
  std::optional<int32_t> variant = 1;
  // The folder each run installs into (the test's drive, never the machine's own c:).
  std::string folder_text;
  // By default the folder window is accepted with folder_text, through Accept.
  std::function<bool(TInsDir&)> folder = [this](TInsDir& w) { return Accept(w); };
  // Types the folder text, then presses "Дальше". Only a click that closes the window with OK
  // counts as accepted.
  bool Accept(TInsDir& w) {
    w.SetFolderText(folder_text);
    return w.KNextClick() == EInsDirClick::eidc_CloseOk;
  }
  // By default the settings window is left as the wizard filled it.
  std::function<void(store::TNstr&)> settings = [](store::TNstr&) {};
  Steps steps;
  std::string required_label;
  uint64_t required = 0;
};

// Appends to the same step list as the view, so calls to the view and to the actions interleave in
// one order that the tests compare.
class FakeActions : public InstallActions {
 public:
  explicit FakeActions(Steps& steps) : steps_(steps) {}
  std::vector<std::string> ClearFolder(const std::string& folder) override {
    steps_.push_back("clear " + folder);
    return {};
  }
  // Logs the chosen variant, then runs the optional hook, which may write files or raise. A false
  // result stands for a failed package.
  bool InstallPackage(TInsMain& main) override {
    steps_.push_back("install " + std::to_string(main.InstallVariant));
    if (install) install(main);
    return result;
  }
  std::optional<std::string> PlaceDesktopShortcut(const std::string& dir, const std::string& name,
                                                  platform::Scope scope) override {
    steps_.push_back("shortcut " + dir + " " + name + (scope == platform::Scope::kAllUsers ? " (all users)" : ""));
    return std::nullopt;
  }
  void RegisterUninstaller(TInsMain& main, package::WorkItemList&) override {
    steps_.push_back("register");
    if (register_uninstaller) register_uninstaller(main);
  }
  // This value is added to the space the folder step asks for, as
  // TheRequiredSpaceCountsTheUninstaller shows.
  uint64_t UninstallerSpace() const override { return uninstaller_space; }
  // The report is kept so tests can check what rollback could not remove.
  void RolledBack(const package::RollbackReport& report) override {
    steps_.push_back("rolled back");
    rollback = report;
  }

  bool result = true;
  uint64_t uninstaller_space = 0;
  std::function<void(TInsMain&)> install;
  std::function<void(TInsMain&)> register_uninstaller;
  package::RollbackReport rollback;

 private:
  Steps& steps_;
};

// The files the settings step needs, as an installation leaves them.
void WriteInstalledFiles(const std::string& dir) {
  // Writes a 100-byte Cfg.tlx of zeros and two empty compound NSI files. Each NSI file's parent
  // folders are made from the name cut at its last backslash.
  platform::CreateFolderTree(dir + "\\Cfg");
  store::ReplaceFileContents(dir + "\\Cfg\\Cfg.tlx", std::vector<uint8_t>(100, 0));
  for (const char* nsi : {"\\Ukr\\UserNsi\\userukr.nsi", "\\Rus\\UserNsi\\userrus.nsi"}) {
    const std::string name = dir + nsi;
    platform::CreateFolderTree(name.substr(0, name.rfind('\\')));
    store::CompoundFileBuilder(name, store::kNsiLogicalFiles, 0).Finish();
  }
}

// Builds the start folder with its setup configuration, points the folder step at the temporary
// drive's tlx5_320, and makes the install hook write the files that the settings step reads.
class WizardTest : public ::testing::Test {
 protected:
  WizardTest() : saved_cwd_(std::filesystem::current_path()) {
    std::filesystem::create_directories(drive.NativePath("dist"));
    test::WriteNativeFile(drive.NativePath("dist/TlxSetup_5_320.cfg"), std::string("\x00\x10\x00\x00", 4));
    platform::SetCurrentFolder(drive.Path("dist"));
    view.folder_text = drive.Path("tlx5_320");
    actions.install = [this](TInsMain& m) {
      WriteInstalledFiles(m.InstallDir);
      // A peak size is set on every run, but the measuring test is the only one where it reaches
      // the setup configuration.
      m.Measure.PeakSize = 0x0102030405060708u;
    };
  }
  ~WizardTest() override { std::filesystem::current_path(saved_cwd_); }

  // Shows the main window for the first time, then runs "Дальше".
  std::optional<EWizardEnd> Run() {
    // FormShow reads the setup configuration from the current folder, so dist must be current for
    // it. The folder then moves to the parent, so a later check of dist shows that the wizard
    // returned there itself.
    platform::SetCurrentFolder(drive.Path("dist"));
    EXPECT_TRUE(main.FormShow({1024, 768}));
    platform::SetCurrentFolder(drive.Path("dist\\.."));
    return Button1Click(main, view, actions);
  }
  bool InstalledFolderExists() const { return test::NativeExists(drive.NativePath("tlx5_320")); }

  test::TempDrive drive;
  test::SinkScope scope;
  TInsMain main;
  ScriptedView view;
  // The actions hold a reference to view.steps. view is declared first, so it is built before the
  // actions and outlives them.
  FakeActions actions{view.steps};

 private:
  std::filesystem::path saved_cwd_;
};

// Variant 0, a typed shortcut name and the Russian interface flag, followed through a run that
// succeeds.
TEST_F(WizardTest, WholeRunInOrder) {
  view.variant = 0;
  view.folder = [this](TInsDir& w) {
    w.EdName = "Сметы";
    return view.Accept(w);
  };
  view.settings = [](store::TNstr& w) { w.RILang = true; };
  EXPECT_EQ(Run(), EWizardEnd::ewe_Done);
  const std::string dir = drive.Path("tlx5_320");
  EXPECT_EQ(view.steps, (Steps{"hide start", "variant", "folder", "clear " + dir, "install 0", "hide progress",
                               "settings", "shortcut " + dir + " Сметы", "register", "finish", "close"}));
  // The install marker is the last thing removed, so none is left after a finished run.
  EXPECT_FALSE(package::HoldsInstallMarker(dir));  // removed last
  EXPECT_EQ(main.Record.install_dir, dir);
  // The 0x1000 bytes the distribution states, which is 4096 bytes, are shown as 4 Кб.
  EXPECT_EQ(view.required, 0x1000u);
  EXPECT_EQ(view.required_label, "Размер требуемого пространства на диске 4 Кб");
  EXPECT_EQ(main.InstallDir, dir);
  EXPECT_EQ(main.ShortcutName, "Сметы");
  const std::string cfg = test::ReadNativeFile(drive.NativePath("tlx5_320/Cfg/Cfg.tlx"));
  // The settings file is rewritten to its full size. Its install-kind byte holds variant 0, and
  // its interface-language byte holds 1 from RILang.
  ASSERT_EQ(cfg.size(), config::kSettingsFileSize);
  EXPECT_EQ(cfg[config::cfg::kInstallKind], 0);
  EXPECT_EQ(cfg[config::cfg::kInterfaceLanguage], 1);
  EXPECT_EQ(platform::CurrentFolder(), drive.Path("dist"));
  // Not measuring: the setup configuration file keeps its requirement.
  EXPECT_EQ(test::ReadNativeFile(drive.NativePath("dist/TlxSetup_5_320.cfg")), std::string("\x00\x10\x00\x00", 4));
  EXPECT_TRUE(scope.sink.requests.empty());
}

// Switches of a run with windows preset the folder step and the settings window; /NOSHORTCUT asks
// for no name and places no shortcut.
TEST_F(WizardTest, PresetsOpenTheWindows) {
  // The answers are built for a 1024 by 768 screen and given as presets, as switches would give
  // them.
  store::TNstr answers(1024, 768);
  answers.RILang = true;
  answers.CbAuto = false;
  answers.Scale = 4;
  main.Presets.dir = drive.Path("Программы\\tlx");
  main.Presets.shortcut = "a/b";  // no name is asked for, so none is refused
  main.Presets.no_shortcut = true;
  main.Presets.settings = answers;
  std::string folder_shown, name_shown;
  bool name_asked = true;
  // Records what the window shows, then presses "Дальше" without typing, so the preset folder and
  // name are the ones used.
  view.folder = [&](TInsDir& w) {
    folder_shown = w.EdFile;
    name_shown = w.EdName;
    name_asked = !w.NoShortcut;
    return w.KNextClick() == EInsDirClick::eidc_CloseOk;
  };
  // A placeholder that the settings callback overwrites with the window shown.
  store::TNstr shown(1, 1);
  view.settings = [&](store::TNstr& w) { shown = w; };
  EXPECT_EQ(Run(), EWizardEnd::ewe_Done);
  EXPECT_EQ(folder_shown, drive.Path("Программы\\tlx"));
  EXPECT_EQ(name_shown, "a/b");
  EXPECT_FALSE(name_asked);
  EXPECT_TRUE(shown.RILang);
  EXPECT_FALSE(shown.CbAuto);
  EXPECT_FALSE(shown.AutoVisible());  // the time picker follows the preset
  EXPECT_EQ(shown.Scale, 4);
  EXPECT_TRUE(shown.ZGSVisible());    // the screen's, not the answers'
  const std::string dir = drive.Path("Программы\\tlx");
  // There is no "shortcut" step because no_shortcut is preset.
  EXPECT_EQ(view.steps, (Steps{"hide start", "variant", "folder", "clear " + dir, "install 1", "hide progress",
                               "settings", "register", "finish", "close"}));
  EXPECT_TRUE(main.Record.shortcut.empty());
  EXPECT_TRUE(scope.sink.requests.empty());
}

// The folder step asks for the space the distribution states and for the uninstaller and its record,
// which the installation writes last.
TEST_F(WizardTest, TheRequiredSpaceCountsTheUninstaller) {
  // 0x3000 for the uninstaller plus 0x1000 for the distribution gives 0x4000, which is 16 Кб.
  actions.uninstaller_space = 0x1000 * 3;
  EXPECT_EQ(Run(), EWizardEnd::ewe_Done);
  EXPECT_EQ(view.required, 0x4000u);
  EXPECT_EQ(view.required_label, "Размер требуемого пространства на диске 16 Кб");
}

// The I.cfg marker turns on measuring: the folder step asks for kMeasuringRequirement. After
// installing, the eight bytes of PeakSize replace the configuration low byte first, so
// 0x0102030405060708 becomes 08 07 ... 01.
TEST_F(WizardTest, MeasuringRunAsksFor668MbAndWritesThePeakBack) {
  test::WriteNativeFile(drive.NativePath("dist/I.cfg"), "");
  EXPECT_EQ(Run(), EWizardEnd::ewe_Done);
  EXPECT_EQ(view.required, kMeasuringRequirement);
  EXPECT_EQ(view.required_label, "Размер требуемого пространства на диске 668 Мб");
  EXPECT_EQ(test::ReadNativeFile(drive.NativePath("dist/TlxSetup_5_320.cfg")),
            std::string("\x08\x07\x06\x05\x04\x03\x02\x01", 8));
}

// Each way out closes the main window, says what happened and ends with its exit code, with windows
// (where leaving a window is the user's cancel) and unattended (where a refusal tells why).
TEST_F(WizardTest, EveryWayOutClosesTheMainWindowWithItsExitCode) {
  // messages holds the beginnings of the expected texts in order. The two exit codes are for a run
  // with windows and for an unattended run of the same ending.
  struct Case {
    const char* name;
    std::function<void()> arrange;
    EWizardEnd end;
    Steps steps;
    std::vector<std::string> messages;  // the beginnings of the texts shown
    ESetupExit with_windows, unattended;
  };
  const std::string dir = drive.Path("tlx5_320");
  // Only the "no room" case fills map. mapped records whether the fake drive could be set.
  std::optional<test::DriveMap> map;
  bool mapped = false;
  const auto press_next = [this](TInsDir& w) {
    w.SetFolderText(view.folder_text);
    return w.KNextClick() == EInsDirClick::eidc_CloseOk;
  };
  const Case cases[] = {
      {"variant refused", [this] { view.variant.reset(); }, EWizardEnd::ewe_VariantCancelled,
       {"hide start", "variant", "close"}, {}, ESetupExit::ese_CancelledBefore, ESetupExit::ese_CancelledBefore},
      {"folder window left", [this] { view.folder = [](TInsDir&) { return false; }; },
       EWizardEnd::ewe_FolderCancelled, {"hide start", "variant", "folder", "close"}, {},
       ESetupExit::ese_CancelledBefore, ESetupExit::ese_Refused},
      {"folder exists", [&] {
         std::filesystem::create_directories(drive.NativePath("tlx5_320"));
         view.folder = press_next;
       }, EWizardEnd::ewe_FolderCancelled, {"hide start", "variant", "folder", "close"}, {"Папка " + dir + " уже существует"},
       ESetupExit::ese_CancelledBefore, ESetupExit::ese_FolderExists},
      {"no room", [&] {
         map.emplace();
         // 1000 free bytes are fewer than the 4 Кб the distribution asks for.
         mapped = map->Set('c', platform::DriveType::Fixed, 1000);  // the distribution asks for 4 Кб
         view.folder = press_next;
       }, EWizardEnd::ewe_FolderCancelled, {"hide start", "variant", "folder", "close"},
       {"Не хватает дискового пространства"}, ESetupExit::ese_CancelledBefore, ESetupExit::ese_NoRoom},
      {"bad folder", [&] {
         view.folder = [](TInsDir& w) {
           // "c:" is too short to be a folder, so "Дальше" is refused with a message.
           w.SetFolderText("c:");
           return w.KNextClick() == EInsDirClick::eidc_CloseOk;
         };
       }, EWizardEnd::ewe_FolderCancelled, {"hide start", "variant", "folder", "close"},
       {"Неверно задана основная директория"}, ESetupExit::ese_CancelledBefore, ESetupExit::ese_Refused},
      {"bad volumes", [this] { actions.result = false; }, EWizardEnd::ewe_PackageFailed,
       {"hide start", "variant", "folder", "clear " + dir, "install 1", "rolled back", "close"},
       {"Тома дистрибутива отсутствуют или повреждены", "Установка не завершена. Всё записанное ею удалено."},
       ESetupExit::ese_Failed, ESetupExit::ese_Failed},
  };
  // Every case starts from the same state: variant 1, the accepting folder step, a successful
  // install that writes nothing, no installed folder and a fresh setup configuration.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view.steps.clear();
    scope.sink.requests.clear();
    view.variant = 1;
    view.folder = [this](TInsDir& w) { return view.Accept(w); };
    actions.result = true;
    actions.install = {};
    std::filesystem::remove_all(drive.NativePath("tlx5_320"));
    test::WriteNativeFile(drive.NativePath("dist/TlxSetup_5_320.cfg"), std::string("\x00\x10\x00\x00", 4));
    c.arrange();
    // GTEST_SKIP ends the whole test, so when drives cannot be mapped, this case and the ones
    // after it are not run.
    if (map && !mapped) GTEST_SKIP() << "real drives";
    const std::optional<EWizardEnd> end = Run();
    // The fake drive is dropped right after the run, so it cannot affect the next case.
    map.reset();
    EXPECT_EQ(end, c.end);
    EXPECT_EQ(view.steps, c.steps);
    EXPECT_FALSE(test::NativeExists(drive.NativePath("tlx5_320/Cfg/Cfg.tlx")));
    ASSERT_EQ(scope.sink.requests.size(), c.messages.size());
    for (size_t i = 0; i < c.messages.size(); ++i) {
      EXPECT_EQ(scope.sink.requests[i].text.rfind(c.messages[i], 0), 0u) << scope.sink.requests[i].text;
    }
    ASSERT_TRUE(end);
    // The same ending can map to different codes. With windows, leaving or refusing the folder
    // step is the user's cancel; unattended, the refusal's own reason decides the code.
    EXPECT_EQ(WizardExit(*end, main, false), c.with_windows);
    EXPECT_EQ(WizardExit(*end, main, true), c.unattended);
  }
  std::filesystem::remove_all(drive.NativePath("tlx5_320"));
  // A finished run gives ese_Done.
  EXPECT_EQ(WizardExit(EWizardEnd::ewe_Done, main, false), ESetupExit::ese_Done);
}

// A drive that fills during the installation, and a request to stop, are undone and then said in
// words: the drive and its figures, or that the installation was interrupted.
TEST_F(WizardTest, AFullDriveAndAnInterruptionAreUndoneAndSaid) {
  struct Case {
    const char* name;
    std::function<void()> fail;
    EWizardEnd end;
    std::string first_message;
    ESetupExit code;
  };
  const Case cases[] = {
      {"full drive", [] {
         // A disk-full error raised while writing is reported as the test drive's letter in upper
         // case, with the required 4 Кб and the free space. No "[Win=" system code appears in it.
         platform::SetLastError(platform::err::kDiskFull);
         messages::RaiseSysError("c:\\tlx5_320\\Uninstall.exe");
       }, EWizardEnd::ewe_NoRoom, "На диске " + std::string(1, static_cast<char>(std::toupper(drive.Path("x")[0]))) +
                                       ": не хватает места: нужно 4 Кб, свободно ", ESetupExit::ese_NoRoom},
      {"interrupted", [] { messages::RaiseMsg("", kMsgInterrupted); }, EWizardEnd::ewe_Interrupted,
       "Установка прервана.", ESetupExit::ese_CancelledDuring},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scope.sink.requests.clear();
    std::filesystem::remove_all(drive.NativePath("tlx5_320"));
    // The hook captures the current case by reference, and writes the installed files before
    // failing, so there is something to undo.
    actions.install = [&](TInsMain& m) {
      WriteInstalledFiles(m.InstallDir);
      c.fail();
    };
    const std::optional<EWizardEnd> end = Run();
    ASSERT_EQ(end, c.end);
    EXPECT_EQ(WizardExit(*end, main, true), c.code);
    // There are two messages: first the cause, then the statement that everything written was
    // removed.
    ASSERT_EQ(scope.sink.requests.size(), 2u);
    EXPECT_EQ(scope.sink.requests[0].text.rfind(c.first_message, 0), 0u) << scope.sink.requests[0].text;
    EXPECT_EQ(scope.sink.requests[0].text.find("[Win="), std::string::npos);
    EXPECT_EQ(scope.sink.requests[1].text, "Установка не завершена. Всё записанное ею удалено.");
    EXPECT_FALSE(InstalledFolderExists());
  }
}

// The run creates the chosen folder's parents itself, so rollback removes them too. The
// neighbouring folder "mine" existed before the run and stays.
TEST_F(WizardTest, EverythingTheRunMadeIsRemovedAndThenTheErrorAndTheUndoAreShown) {
  // The folder has parents of its own that the run creates; a folder beside them is the user's.
  view.folder_text = drive.Path("Программы\\ТЛК\\tlx5_320");
  test::WriteNativeFile(drive.NativePath("mine/keep.txt"), "mine");
  bool marked = false;
  actions.install = [&](TInsMain& m) {
    // The install marker must already exist when the package starts writing.
    marked = package::HoldsInstallMarker(m.InstallDir);  // written before anything else
    WriteInstalledFiles(m.InstallDir);
    // A message raised from installing ends the run as ewe_InstallFailed. It is shown in the
    // standard style with its file name, and then the undo is reported.
    messages::RaiseMsg("c:\\tlx5_320\\InsBf", 1);
  };
  EXPECT_EQ(Run(), EWizardEnd::ewe_InstallFailed);
  EXPECT_TRUE(marked);
  EXPECT_EQ(view.steps, (Steps{"hide start", "variant", "folder", "clear " + view.folder_text, "install 1",
                               "rolled back", "close"}));
  ASSERT_EQ(scope.sink.requests.size(), 2u);
  EXPECT_EQ(scope.sink.requests[0].style, messages::EMsgStyle::ems_Standard);
  EXPECT_NE(scope.sink.requests[0].text.find("InsBf"), std::string::npos);
  EXPECT_EQ(scope.sink.requests[1].text, "Установка не завершена. Всё записанное ею удалено.");
  EXPECT_FALSE(test::NativeExists(drive.NativePath("Программы")));
  EXPECT_EQ(test::ReadNativeFile(drive.NativePath("mine/keep.txt")), "mine");
  EXPECT_TRUE(actions.rollback.left.empty());

  // A failure in the settings step, and one in registering the uninstaller, are undone the same way.
  for (int failing = 0; failing < 2; ++failing) {
    SCOPED_TRACE(failing);
    view.steps.clear();
    scope.sink.requests.clear();
    // Without an install hook, the settings step finds no files and fails. With the files written,
    // settings succeed, and registering the uninstaller raises instead.
    actions.install = failing == 0 ? std::function<void(TInsMain&)>{} : [](TInsMain& m) { WriteInstalledFiles(m.InstallDir); };
    actions.register_uninstaller = [](TInsMain&) { messages::RaiseMsg("no registry", messages::kMsgFinalText); };
    EXPECT_EQ(Run(), EWizardEnd::ewe_InstallFailed);
    // "rolled back" comes just before "close" in both failures.
    EXPECT_EQ(view.steps[view.steps.size() - 2], "rolled back");
    EXPECT_EQ(scope.sink.requests.size(), 2u);
    EXPECT_FALSE(test::NativeExists(drive.NativePath("Программы")));
  }
}

// Keeping Cfg.tlx open, sharing only reading, makes its removal fail. The undo message then names
// that file and the reason after "кроме:#", while the Rus folder is still removed.
TEST_F(WizardTest, WhatCannotBeRemovedIsNamed) {
  platform::File held;
  actions.install = [&](TInsMain& m) {
    WriteInstalledFiles(m.InstallDir);
    platform::OpenOptions options;
    options.share = platform::kShareRead;  // held, as a running program holds its file
    held = platform::File::Open(m.InstallDir + "\\Cfg\\Cfg.tlx", options);
    messages::RaiseMsg("failed", messages::kMsgFinalText);
  };
  EXPECT_EQ(Run(), EWizardEnd::ewe_InstallFailed);
  ASSERT_EQ(scope.sink.requests.size(), 2u);
  const std::string& left = scope.sink.requests[1].text;
  EXPECT_EQ(left.rfind("Установка не завершена. Всё записанное ею удалено, кроме:#" + drive.Path("tlx5_320\\Cfg\\Cfg.tlx - "), 0), 0u) << left;
  EXPECT_TRUE(test::NativeExists(drive.NativePath("tlx5_320/Cfg/Cfg.tlx")));
  EXPECT_FALSE(test::NativeExists(drive.NativePath("tlx5_320/Rus")));
  // Closing the file lets the temporary drive remove it at the end.
  held.Close();
}

// Drive c becomes removable with no medium, and only drives that are not fixed are kept. With no
// fixed disk, the folder step ends the wizard, shows one message, and nothing is installed.
TEST_F(WizardTest, NoFixedDiskEndsAtTheFolderStep) {
  test::DriveMap map;
  if (!map.Set('c', platform::DriveType::Removable, std::nullopt)) GTEST_SKIP() << "real drives";
  map.KeepOnly([](const platform::DriveConfig& d) { return d.type != platform::DriveType::Fixed; });
  EXPECT_EQ(Run(), EWizardEnd::ewe_FolderCancelled);
  EXPECT_EQ(view.steps, (Steps{"hide start", "variant", "folder", "close"}));
  ASSERT_EQ(scope.sink.requests.size(), 1u);
  EXPECT_NE(scope.sink.requests[0].text.find("нет ни одного жесткого диска"), std::string::npos);
  EXPECT_FALSE(InstalledFolderExists());
}

}  // namespace
}  // namespace tlx::app
