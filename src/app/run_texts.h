// The texts of a run's outcome for a log, a console and the closing message: messages made plain,
// exceptions as text, a log that failed added to the outcome.
#pragma once
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "app/setup_exit.h"
#include "app/setup_log.h"

namespace tlx::app {

// A message text for a log or a console: line breaks "#" as blanks, no alignment mark.
std::string PlainMessageText(std::string_view text);

// The plain text of a caught exception (a ZError's final message text).
std::string ExceptionText(std::exception_ptr error);

// Adds a log that could not be written in full to a run's end: a run that did all it was asked ends
// with ese_LogIncomplete, a failed one keeps its code; either way the message names the log and why.
void NoteLogFailure(const SetupLog& log, ESetupExit& code, std::string& message);

// What a copy says when another copy holds the program's mutex: it ends with ese_Running.
inline constexpr char kSecondCopyText[] =
    "Уже работает другая копия программы установки; эта завершается, ничего не установив.";

// What a run for every user of the machine (/ALLUSERS) says without administrator rights: it ends
// with ese_CannotStart before anything is written.
inline constexpr char kNeedsAdministratorText[] =
    "Установка для всех пользователей компьютера (/ALLUSERS) требует прав администратора. Запустите программу "
    "установки от имени администратора или без /ALLUSERS (для текущего пользователя). Ничего не установлено.";

// What a check of a medium says when a signal or Ctrl+C stopped it: it ends with ese_CancelledDuring.
inline constexpr char kVerifyInterruptedText[] = "Проверка дистрибутива прервана; её рабочие файлы удалены.";

// What an exit code means, one Russian line (the usage and a console's closing line).
std::string_view ExitCodeMeaning(ESetupExit code);

// The closing line of a run for its console: "Код завершения N: <meaning>".
std::string ClosingLine(ESetupExit code);

// The usage text of /HELP (and /?): every switch and every exit code, in Russian; `native_tool` adds
// tlxsetup's own options (--drive, --help, --version).
std::string UsageText(bool native_tool);

// The first lines of every log: the program and its version, the whole command line, the Windows
// version record, the user, the start folder; each log line carries the date and time.
void WriteLogHeader(SetupLog& log, const std::vector<std::string>& args);

}  // namespace tlx::app
