#include "app/run_texts.h"

#include "messages/msg_text.h"
#include "messages/zerror.h"

namespace tlx::app {

std::string PlainMessageText(std::string_view text) {
  if (!text.empty() && text.front() == '~') text.remove_prefix(1);
  std::string plain(text);
  for (char& c : plain)
    if (c == '#') c = ' ';
  return plain;
}

std::string ExceptionText(std::exception_ptr error) {
  try {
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
  if (log.failure().empty()) return;
  const std::string text = "the log could not be written in full: " + PlainMessageText(log.failure());
  if (code == ESetupExit::ese_Done) {
    code = ESetupExit::ese_LogIncomplete;
    message = text;
  } else {
    message += (message.empty() ? "" : "\n") + text;
  }
}

}  // namespace tlx::app
