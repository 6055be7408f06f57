// The unattended installer: switches, the answer file, and the exit code of each way a run ends.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/answer_file.h"
#include "app/setup_switches.h"
#include "app/command_line.h"
#include "app/run_texts.h"
#include "messages/recording_sink.h"
#include "messages/zerror.h"
#include "platform/config.h"
#include "platform/fs.h"
#include "support/files.h"
#include "support/temp_drive.h"

namespace tlx::app {
namespace {

// Switch names match in any letter case, and a quoted value loses its quotes, as /Dir and /saveinf
// show. With the second argument true, --drive entries are also taken, either with the value as
// the next argument or after "=". Each is read into SetupDrive-style entries of letter, type and
// medium.
TEST(SetupSwitches, ParsesEverySwitchInAnyCase) {
  std::string error;
  const std::optional<SetupSwitches> s = ParseSwitches(
      {"/silent", "/Dir=\"d:\\My Programs\\tlx\"", "/VARIANT=0", "/shortcut=Сметы", "/NoShortcut",
       "/LOADINF=a.ini", "/saveinf=\"b c.ini\"", "/log=x.log", "/SuppressMsgBoxes", "/help"},
      false, &error);
  ASSERT_TRUE(s) << error;
  EXPECT_EQ(s->ui, EUiLevel::eui_Silent);
  EXPECT_EQ(s->dir, "d:\\My Programs\\tlx");
  EXPECT_EQ(s->variant, 0);
  EXPECT_EQ(s->shortcut, "Сметы");
  EXPECT_TRUE(s->no_shortcut);
  EXPECT_EQ(s->load_inf, "a.ini");
  EXPECT_EQ(s->save_inf, "b c.ini");
  EXPECT_EQ(s->log, "x.log");
  EXPECT_TRUE(s->suppress_msgboxes);
  EXPECT_TRUE(s->help);

  // With neither /AllUsers nor /CurrentUser, the scope stays empty. Repeating the same scope
  // switch is accepted. Of /VERYSILENT and /SILENT, the quieter level wins in either order. No
  // switches at all means a run with windows.
  EXPECT_FALSE(s->scope);
  EXPECT_EQ(ParseSwitches({"/AllUsers"}, false, &error)->scope, platform::Scope::kAllUsers);
  EXPECT_EQ(ParseSwitches({"/currentuser"}, false, &error)->scope, platform::Scope::kCurrentUser);
  EXPECT_EQ(ParseSwitches({"/ALLUSERS", "/ALLUSERS"}, false, &error)->scope, platform::Scope::kAllUsers);
  EXPECT_EQ(ParseSwitches({"/VERYSILENT", "/SILENT"}, false, &error)->ui, EUiLevel::eui_VerySilent);
  EXPECT_EQ(ParseSwitches({}, false, &error)->ui, EUiLevel::eui_Windows);
  // "c=/tmp/c" maps a letter to a folder, while "d=:cdrom-no-medium" describes a CD drive with no
  // disc in it.
  const std::optional<SetupSwitches> drives =
      ParseSwitches({"--drive", "c=/tmp/c", "--drive=d=:cdrom-no-medium"}, true, &error);
  ASSERT_TRUE(drives) << error;
  ASSERT_EQ(drives->drives.size(), 2u);
  EXPECT_EQ(drives->drives[1].type, platform::DriveType::CdRom);
  EXPECT_FALSE(drives->drives[1].has_medium);
}

// Each refusal gives an empty optional and a non-empty error. The refused lists are: a variant
// other than 0 or 1; a value switch with no or an empty value; a value on a plain switch; an
// argument without "/"; a bare "/"; --drive when the second argument is false; and both scope
// switches together.
TEST(SetupSwitches, RefusesBadSwitches) {
  const std::vector<std::vector<std::string>> bad = {
      {"/VARIANT=2"}, {"/VARIANT"},     {"/DIR"},         {"/DIR="},     {"/SILENT=1"}, {"/UNKNOWN"},
      {"SILENT"},     {"/"},            {"--drive=c=/x"}, {"/LOG="},
      {"/ALLUSERS=1"}, {"/ALLUSERS", "/CURRENTUSER"},
  };
  for (const auto& args : bad) {
    std::string error;
    EXPECT_FALSE(ParseSwitches(args, false, &error)) << args[0];
    EXPECT_FALSE(error.empty()) << args[0];
  }
  // In the mode with --drive, a missing value and an unknown drive type are refused, and the error
  // quotes the offending value.
  std::string error;
  EXPECT_FALSE(ParseSwitches({"--drive"}, true, &error));
  EXPECT_FALSE(ParseSwitches({"--drive", "c=/x:floppy"}, true, &error));
  EXPECT_NE(error.find("c=/x:floppy"), std::string::npos);
}

// Empty text parses to the defaults. The formatted text has one CRLF-ended line per key, with
// AutoTime written as hours:minutes right before Scale.
TEST(AnswerFile, RoundTripAndDefaults) {
  SetupAnswers answers;
  std::string error;
  ASSERT_TRUE(ParseAnswers("", answers, &error));
  EXPECT_EQ(FormatAnswers(answers), FormatAnswers(SetupAnswers{}));
  EXPECT_NE(FormatAnswers(answers).find("Dir=c:\\tlx5_320\r\n"), std::string::npos);
  EXPECT_NE(FormatAnswers(answers).find("Shortcut=ТЛК5_320\r\n"), std::string::npos);
  EXPECT_NE(FormatAnswers(answers).find("AutoTime=00:10\r\nScale=2\r\n"), std::string::npos);

  answers.variant = 0;
  answers.dir = "d:\\Сметы\\tlx";
  answers.shortcut = "";
  answers.no_shortcut = true;
  answers.settings.RILang = true;
  answers.settings.CbAuto = false;
  answers.settings.CbHintForPos = true;
  // AutoDtTm is a fraction of a day: 23:59 is 1439 minutes of 1440, which the format must turn
  // back into a valid time.
  answers.settings.AutoDtTm = (23 * 60 + 59) / 1440.0;
  answers.settings.Scale = 4;
  SetupAnswers back;
  ASSERT_TRUE(ParseAnswers(FormatAnswers(answers), back, &error)) << error;
  EXPECT_EQ(FormatAnswers(back), FormatAnswers(answers));
  // CbAuto written as false comes back false, so the automatic-time field is hidden after parsing.
  EXPECT_FALSE(back.settings.AutoVisible());
  // The current-user scope is the default, and it is written by leaving the AllUsers line out, so
  // such a file reads like one from an earlier program.
  EXPECT_EQ(back.scope, platform::Scope::kCurrentUser);
  EXPECT_EQ(FormatAnswers(answers).find("AllUsers"), std::string::npos);  // as an earlier program wrote it

  // The all-users scope adds "AllUsers=1" directly after the NoShortcut line.
  answers.scope = platform::Scope::kAllUsers;
  EXPECT_NE(FormatAnswers(answers).find("NoShortcut=1\r\nAllUsers=1\r\n"), std::string::npos);
  ASSERT_TRUE(ParseAnswers(FormatAnswers(answers), back, &error)) << error;
  EXPECT_EQ(back.scope, platform::Scope::kAllUsers);
  // An explicit AllUsers=0 means the current user, as its absence does.
  ASSERT_TRUE(ParseAnswers("[Setup]\nAllUsers=0\n", back, &error)) << error;
  EXPECT_EQ(back.scope, platform::Scope::kCurrentUser);

  SetupAnswers partial;
  // A UTF-8 byte-order mark, ";" comments, any letter case in section and key names, and spaces
  // around "=" are all accepted. Keys not given keep their defaults, as the dir shows.
  ASSERT_TRUE(ParseAnswers("\xEF\xBB\xBF; comment\n[setup]\nVARIANT = 0\n[Settings]\nscale=0\n", partial, &error));
  EXPECT_EQ(partial.variant, 0);
  EXPECT_EQ(partial.settings.Scale, 0);
  EXPECT_EQ(partial.dir, "c:\\tlx5_320");

  // Refused inputs are: a value out of range, an unknown key, a key before any section, an unknown
  // section, a non-numeric flag, the time 24:00, a line without "=", an unclosed section bracket,
  // and an AllUsers other than 0 or 1. Every error starts with "line ".
  const char* bad[] = {"[Setup]\nVariant=3", "[Setup]\nColour=red", "Variant=1", "[Other]",
                       "[Settings]\nScale=5",  "[Settings]\nCbAuto=yes", "[Settings]\nAutoTime=24:00",
                       "[Setup]\njust text",  "[Setup",              "[Setup]\nAllUsers=2"};
  for (const char* text : bad) {
    SetupAnswers ignored;
    EXPECT_FALSE(ParseAnswers(text, ignored, &error)) << text;
    EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
  }
}

// A start folder c:\dist with a setup configuration file, the current folder during each test.
class UnattendedTest : public ::testing::Test {
 protected:
  // Each test runs with the setup configuration in a dist folder on the temporary drive, made the
  // current folder. The default OS version is configured so that the system check passes;
  // Configure's result is not checked here.
  UnattendedTest() : saved_cwd_(std::filesystem::current_path()) {
    std::filesystem::create_directories(drive.NativePath("dist"));
    test::WriteNativeFile(drive.NativePath("dist/TlxSetup_5_320.cfg"), std::string("\x00\x10\x00\x00", 4));
    platform::SetCurrentFolder(drive.Path("dist"));
    platform::PlatformConfig config = platform::CurrentConfig();
    config.os_version = platform::DefaultOSVersion();
    platform::Configure(config);
  }
  // The current folder is process-wide, so it is put back for the tests that follow.
  ~UnattendedTest() override { std::filesystem::current_path(saved_cwd_); }

  // out and err are emptied first, so each assertion sees only the text of this run. The run uses
  // setup.exe's switch style (false), and both streams are collected through the lambdas.
  int Run(std::vector<std::string> args) {
    out.clear();
    err.clear();
    return RunCommandLine(args, false, nullptr, [this](const std::string& t) { out += t; },
                          [this](const std::string& t) { err += t; });
  }

  test::TempDrive drive;
  test::SinkScope scope;
  std::string out, err;

 private:
  std::filesystem::path saved_cwd_;
};

// The exit codes traced here are: 1 for a bad switch or a missing setup configuration, 0 for help,
// 8 for an existing folder, and 2 for an unusable folder text.
TEST_F(UnattendedTest, ExitCodesOfRunsThatStopBeforeInstalling) {
  // A bad switch: could not start.
  EXPECT_EQ(Run({"/SILENT", "/VARIANT=7"}), 1);
  EXPECT_NE(err.find("/VARIANT"), std::string::npos);
  EXPECT_EQ(Run({"/HELP"}), 0);
  EXPECT_NE(out.find("/SUPPRESSMSGBOXES"), std::string::npos);

  // The folder exists: its own code, with the message's text.
  std::filesystem::create_directories(drive.NativePath("tlx5_320"));
  test::WriteNativeFile(drive.NativePath("tlx5_320/keep.txt"), "mine");
  const std::string log = drive.Path("setup.log");
  // The existing folder is left as it was: keep.txt still holds "mine". The refusal's text goes to
  // err and, with its exit code, to the log.
  EXPECT_EQ(Run({"/VERYSILENT", "/DIR=" + drive.Path("tlx5_320"), "/LOG=" + log}), 8);
  EXPECT_EQ(err, "Папка " + drive.Path("tlx5_320") + " уже существует. Необходимо выбрать другое имя для папки.\n");
  EXPECT_EQ(test::ReadNativeFile(drive.NativePath("tlx5_320/keep.txt")), "mine");
  const std::string logged = test::ReadNativeFile(drive.NativePath("setup.log"));
  EXPECT_NE(logged.find("message: Папка"), std::string::npos) << logged;
  EXPECT_NE(logged.find("error: exit code 8"), std::string::npos) << logged;

  // Too short a folder text and too little room are refusals too.
  EXPECT_EQ(Run({"/VERYSILENT", "/DIR=c:"}), 2);
  EXPECT_EQ(err, "Неверно задана основная директория программного комплекса\n");

  // No setup configuration file: could not start.
  std::filesystem::remove(drive.NativePath("dist/TlxSetup_5_320.cfg"));
  // The configuration is removed only after the earlier runs, which needed it. Its absence stops
  // the run before the folder "new" is created.
  EXPECT_EQ(Run({"/SILENT", "/DIR=" + drive.Path("new")}), 1);
  EXPECT_EQ(err, "Отсутствует файл TlxSetup_5_320.Cfg в папке " + drive.Path("dist") + "\n");
  EXPECT_FALSE(test::NativeExists(drive.NativePath("new")));
}

// The log is opened before the switches are read: a bad switch is in it, after the header.
TEST_F(UnattendedTest, TheLogStartsWithItsHeaderAndKeepsABadSwitch) {
  // The log path is given unquoted in the first run and quoted in the second. Lines from both runs
  // are found afterwards, so the second run adds to the log rather than replacing it.
  const std::string log = drive.Path("setup.log");
  EXPECT_EQ(Run({"/SILENT", "/VARIANT=7", "/LOG=" + log}), 1);
  EXPECT_EQ(Run({"/SILENT", "/NOSUCH", "/LOG=\"" + log + "\""}), 1);
  EXPECT_EQ(err, "неизвестный ключ \"/NOSUCH\" (ключи перечисляет /HELP)\n");
  const std::string logged = test::ReadNativeFile(drive.NativePath("setup.log"));
  // Each expected piece is searched for anywhere in the log, so their order is not checked here.
  for (const std::string& line :
       std::vector<std::string>{"start: TlxSetup5_320 3.2.0", "start: command line: ", " /SILENT /VARIANT=7 /LOG=" + log,
        std::string("start: Windows 6.1 build 7601"), std::string("start: user: "),
        "start: start folder: " + drive.Path("dist"), std::string("error: exit code 1: /VARIANT: допустимы 0 и 1"),
        std::string("error: exit code 1: неизвестный ключ \"/NOSUCH\"")}) {
    EXPECT_NE(logged.find(line), std::string::npos) << line << "\n" << logged;
  }
}

// /HELP and /? in Russian with every switch and every exit code; tlxsetup's own spellings too.
TEST_F(UnattendedTest, HelpListsEverySwitchAndExitCodeInRussian) {
  // Every request for help is tried in both modes. The native mode also knows --help and -h, and
  // /help still wins when another switch follows it.
  for (const bool native : {false, true}) {
    std::vector<std::vector<std::string>> asks = {{"/HELP"}, {"/?"}, {"/help", "/SILENT"}};
    if (native) asks.insert(asks.end(), {{"--help"}, {"-h"}});
    for (const auto& args : asks) {
      out.clear();
      ASSERT_EQ(RunCommandLine(args, native, nullptr, [this](const std::string& t) { out += t; },
                               [this](const std::string& t) { err += t; }),
                0)
          << args[0];
      EXPECT_NE(out.find("Коды завершения:"), std::string::npos) << out;
      for (const SwitchRow& row : SwitchTable()) EXPECT_NE(out.find(std::string("/") + row.name), std::string::npos) << row.name;
      // Each exit code from 0 to ese_Running has its own line: two spaces, the code, then three
      // spaces after one digit or two after two digits, so the meanings line up.
      for (int code = 0; code <= static_cast<int>(ESetupExit::ese_Running); ++code) {
        const std::string line = "  " + std::to_string(code) + (code < 10 ? "   " : "  ") +
                                 std::string(ExitCodeMeaning(static_cast<ESetupExit>(code))) + "\n";
        EXPECT_NE(out.find(line), std::string::npos) << line;
      }
      // --drive is listed only in the native mode's help.
      EXPECT_EQ(out.find("--drive") != std::string::npos, native);
    }
  }
  out.clear();
  // --version is answered only in the native mode, with the program name, edition and version on
  // one line.
  EXPECT_EQ(RunCommandLine({"--version"}, true, nullptr, [this](const std::string& t) { out += t; },
                           [this](const std::string& t) { err += t; }),
            0);
  EXPECT_EQ(out, "tlxsetup 3.2.0: ТЛК 5 (редакция 3.2.0)\n");
  EXPECT_EQ(Run({"--help"}), 1);  // setup.exe's switches begin with "/"
}

// Version 6.4 is refused with exit code 1 and the warning text. The test is skipped where the real
// system answers the version query, since then Configure reports false.
TEST_F(UnattendedTest, UnsupportedSystemAndBadAnswerFile) {
  platform::PlatformConfig config = platform::CurrentConfig();
  config.os_version = platform::DefaultOSVersion();
  config.os_version->major = 6;
  config.os_version->minor = 4;
  if (!platform::Configure(config)) GTEST_SKIP() << "the system answers the version query";
  EXPECT_EQ(Run({"/VERYSILENT", "/DIR=" + drive.Path("tlx")}), 1);
  EXPECT_EQ(err, "Операционная система Вашего компьютера не подходит для установки программного комплекса ТЛК5\n");

  config.os_version = platform::DefaultOSVersion();
  platform::Configure(config);
  test::WriteNativeFile(drive.NativePath("a.ini"), "[Setup]\nVariant=9\n");
  EXPECT_EQ(Run({"/VERYSILENT", "/DIR=" + drive.Path("tlx"), "/LOADINF=" + drive.Path("a.ini")}), 1);
  EXPECT_NE(err.find("line 2"), std::string::npos) << err;
  EXPECT_EQ(Run({"/VERYSILENT", "/DIR=" + drive.Path("tlx"), "/LOADINF=" + drive.Path("missing.ini")}), 1);
  EXPECT_FALSE(test::NativeExists(drive.NativePath("tlx")));
}

// /DIR from the command line overrides the answer file's Dir, while the file's Shortcut is kept.
// The answers used are saved even though the run ends with 8 because the folder exists.
TEST_F(UnattendedTest, SaveInfWritesTheAnswersUsed) {
  test::WriteNativeFile(drive.NativePath("a.ini"), "[Setup]\nShortcut=Из файла\nDir=c:\\from_file\n");
  std::filesystem::create_directories(drive.NativePath("from_cmd"));  // refused: nothing installs
  EXPECT_EQ(Run({"/VERYSILENT", "/LOADINF=" + drive.Path("a.ini"), "/DIR=" + drive.Path("from_cmd"),
                 "/SAVEINF=" + drive.Path("b.ini")}),
            8);
  SetupAnswers saved;
  std::string error;
  ASSERT_TRUE(ParseAnswers(test::ReadNativeFile(drive.NativePath("b.ini")), saved, &error)) << error;
  EXPECT_EQ(saved.dir, drive.Path("from_cmd"));
  EXPECT_EQ(saved.shortcut, "Из файла");
}

}  // namespace
}  // namespace tlx::app
