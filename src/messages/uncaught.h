// The last resort for an exception nobody caught: the platform's standard exception box.
#pragma once
#include <exception>
#include <string>
#include <string_view>

namespace tlx::messages {

// The text the standard box shows: what() of a standard exception, a ZError's final text (MsgText;
// its ready text for numbers 0 and 99), a fixed text for anything else. Empty pointer: empty text.
std::string UncaughtText(std::exception_ptr error);

// What `error` says on one line, for a list of problems: a ZError's MsgText without its leading
// "~", what() of a standard exception, a fixed text for anything else; "#" and line breaks blanks.
std::string OneLineText(std::exception_ptr error);

// A message text as a window shows it to the person at the screen: the system's code "[Win=...]"
// left out (the log keeps it), and, for a window that does not break lines at "#" (`breaks`
// false: the standard box), every "#" a line break.
std::string ReaderText(std::string_view text, bool breaks_at_hash);

// Shows UncaughtText through the current sink as an error in the standard box. Never throws.
void ShowUncaught(std::exception_ptr error) noexcept;

}  // namespace tlx::messages
