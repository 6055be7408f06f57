// The texts of a run's outcome for a log, a console and the closing message: messages made plain,
// exceptions as text, a log that failed added to the outcome.
#pragma once
#include <exception>
#include <string>
#include <string_view>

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

// What a copy started without windows says when another copy holds the program's mutex: it ends with
// ese_CannotStart, since 0 would say "installed".
inline constexpr char kSecondCopyText[] =
    "another copy of the setup program is running; this one ends without installing";

}  // namespace tlx::app
