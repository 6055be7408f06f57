/*
 * Builds the texts a run ends with: message texts made plain, caught exceptions as text, one
 * meaning per exit code, the usage text and the log's first lines. kExitMeanings is indexed by
 * exit code and feeds both ExitCodeMeaning (and through it ClosingLine) and the code list of
 * UsageText. NoteLogFailure reads the failure a SetupLog kept and folds it into a run's code and
 * message, so it belongs after the run's code and message are settled.
 */
#include "app/run_texts.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "app/setup_switches.h"
#include "messages/msg_text.h"
#include "package/undo/suite_identity.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "messages/zerror.h"

namespace tlx::app {

std::string PlainMessageText(std::string_view text) {
  // Only one leading '~' is dropped, and every '#' becomes a blank: "~Disk#full" gives "Disk
  // full".
  if (!text.empty() && text.front() == '~') text.remove_prefix(1);
  std::string plain(text);
  for (char& c : plain)
    if (c == '#') c = ' ';
  return plain;
}

std::string ExceptionText(std::exception_ptr error) {
  try {
    // Rethrowing lets the handlers sort the stored exception by type. A ZError gives its numbered
    // message text with its parameters, another std::exception gives what(), and anything else
    // gives a fixed text.
    std::rethrow_exception(error);
  } catch (const messages::ZError& e) {
    return PlainMessageText(messages::MsgText(e.Params(), e.Number()));
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown failure";
  }
}

void NoteLogFailure(const SetupLog& log, ESetupExit& code, std::string& message) {
  // An empty failure means every log line was written, so the code and the message stay as they
  // are.
  if (log.failure().empty()) return;
  const std::string text = "the log could not be written in full: " + PlainMessageText(log.failure());
  // Only a run that succeeded has its code replaced. A failed run keeps its code, and the log's
  // text is appended on a new line, or becomes the whole message when the message was empty.
  if (code == ESetupExit::ese_Done) {
    code = ESetupExit::ese_LogIncomplete;
    message = text;
  } else {
    message += (message.empty() ? "" : "\n") + text;
  }
}

namespace {

// Indexed by the code's value.
constexpr std::array<std::string_view, 11> kExitMeanings = {
    "выполнено (установлено, проверено, удалено)",
    "не удалось начать: неверный ключ, нет файла TlxSetup_5_320.Cfg (605), неподходящая система (1602), "
    "/ALLUSERS без прав администратора",
    "отказ до записи чего-либо: неверная папка (602, 606) или имя ярлыка (607)",
    "/VERIFY нашёл ошибки дистрибутива (они перечислены)",
    "сбой во время установки; всё записанное удалено",
    "журнал (/LOG) записан не полностью",
    "отменено пользователем до записи чего-либо (отказ от договора, от установки, ответ \"Нет\")",
    "прервано во время установки; всё записанное удалено",
    "папка установки уже существует (1601)",
    "не хватает места на диске (603)",
    "уже работает другая копия программы установки или другая установка в эту папку",
};
// Ties the table's length to the value of ese_Running, the highest code, so changing that value
// without changing the table fails to compile.
static_assert(kExitMeanings.size() == static_cast<size_t>(ESetupExit::ese_Running) + 1);

// A command-line argument as it would be typed: in double quotes when it holds a blank.
std::string Quoted(const std::string& arg) {
  // An empty argument is also quoted, so it still appears in the line as "".
  return arg.find_first_of(" \t") == std::string::npos && !arg.empty() ? arg : "\"" + arg + "\"";
}

}  // namespace

std::string_view ExitCodeMeaning(ESetupExit code) {
  const size_t index = static_cast<size_t>(code);
  // A value outside the table gets a fixed text instead of a read past its end.
  return index < kExitMeanings.size() ? kExitMeanings[index] : std::string_view("неизвестный код");
}

std::string ClosingLine(ESetupExit code) {
  return "Код завершения " + std::to_string(static_cast<int>(code)) + ": " + std::string(ExitCodeMeaning(code));
}

std::string UsageText(bool native_tool) {
  std::string text = std::string(native_tool ? "tlxsetup" : "setup.exe") + " - программа установки " +
                     package::kSuiteDisplayName + ".\nКлючи (в любом регистре букв):\n";
  // The left column is padded with blanks to `width`, and always gets at least one blank after it.
  // "/DIR=..." (8 characters) is padded to 22; a longer left column is followed by a single blank.
  // The exit codes use width 4, so "10" becomes "10  ".
  const auto row = [&text](std::string left, const std::string& help, size_t width = 22) {
    left.resize(std::max<size_t>(left.size() + 1, width), ' ');
    text += "  " + left + help + "\n";
  };
  for (const SwitchRow& s : SwitchTable()) {
    row(std::string("/") + s.name + (s.kind == SwitchKind::Value ? "=..." : ""), s.help);
  }
  if (native_tool) {
    text += "  --drive БУКВА=ПАПКА[:ТИП[:СВОБОДНО]]\n";
    // With an empty left column, the help text lines up under the --drive line as its explanation.
    row("", "диск установки (fixed, removable, cdrom, remote)");
    row("--help, -h", "этот текст");
    row("--version", "версия программы");
  }
  text += "Коды завершения:\n";
  // The index is the exit code itself, because kExitMeanings is indexed by the code's value.
  for (size_t code = 0; code < kExitMeanings.size(); ++code) {
    row(std::to_string(code), std::string(kExitMeanings[code]), 4);
  }
  // A separate line, because several codes mean something else when a run removes the suite.
  text += "/UNINSTALL: 0 удалено; 1 не удалось начать (нет установки, 608); 2 отказ, ничего не удалено;\n"
          "            4 удалено не всё (названо); 5 журнал; 6 ответ \"Нет\"; 10 уже работает.\n";
  return text;
}

void WriteLogHeader(SetupLog& log, const std::vector<std::string>& args) {
  log.Line("start", std::string(package::kProductCode) + " " + package::kSuiteVersion + " (" +
                        package::kSuiteDisplayName + ")");
  // The program path is quoted in the same way as the arguments, so the logged line reads as a
  // command that could be typed again.
  std::string command = Quoted(platform::ProgramPath());
  for (const std::string& arg : args) command += " " + Quoted(arg);
  log.Line("start", "command line: " + command);
  if (const std::optional<platform::OSVersionRecord> os = platform::QueryOSVersion()) {
    char text[256];
    // strnlen bounds the service pack text by its array, and %.*s prints only that many
    // characters, so a text without a terminator is not read past its end.
    std::snprintf(text, sizeof text, "Windows %u.%u build %u, platform %u, service pack %u.%u \"%.*s\", suite mask 0x%04X, product type %u",
                  os->major, os->minor, os->build, os->platform_id, os->service_pack_major, os->service_pack_minor,
                  static_cast<int>(strnlen(os->service_pack_text, sizeof os->service_pack_text)), os->service_pack_text,
                  os->suite_mask, os->product_type);
    log.Line("start", text);
  } else {
    // When the system gives no version record, a fixed line takes its place and the rest of the
    // header is still written.
    log.Line("start", "Windows version: the system did not answer");
  }
  log.Line("start", "user: " + platform::UserName());
  log.Line("start", "start folder: " + platform::CurrentFolder());
}

}  // namespace tlx::app
