#include "messages/uncaught.h"

#include "messages/message_sink.h"
#include "messages/msg_text.h"
#include "messages/zerror.h"

namespace tlx::messages {

std::string UncaughtText(std::exception_ptr error) {
  if (!error) return {};
  try {
    std::rethrow_exception(error);
  } catch (const ZError& e) {
    // A numbered message as a sentence ("Файл c:\dist\Setup\kssum не существует"), never its bare
    // parameters; a ready text as it is.
    if (e.Number() == kMsgFinalText || e.Number() == kMsgWholeText) return e.what();
    return MsgText(e.Params(), e.Number());
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Исключение неизвестного типа";
  }
}

std::string OneLineText(std::exception_ptr error) {
  std::string text;
  try {
    std::rethrow_exception(error);
  } catch (const ZError& e) {
    text = MsgText(e.Params(), e.Number());
  } catch (const std::exception& e) {
    text = e.what();
  } catch (...) {
    text = "неизвестная ошибка";
  }
  if (!text.empty() && text.front() == '~') text.erase(0, 1);
  for (char& c : text) {
    if (c == '#' || c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

std::string ReaderText(std::string_view text, bool breaks_at_hash) {
  std::string shown;
  shown.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // "[Win=" and 8 hexadecimal digits and "]", with the blank before it.
    if (text.substr(i, 5) == "[Win=" && i + 14 <= text.size() && text[i + 13] == ']') {
      while (!shown.empty() && shown.back() == ' ') shown.pop_back();
      i += 13;
      continue;
    }
    if (text[i] == '#' && !breaks_at_hash) {
      shown += '\n';
      continue;
    }
    shown += text[i];
  }
  return shown;
}

void ShowUncaught(std::exception_ptr error) noexcept {
  try {
    MessageRequest request;
    request.style = EMsgStyle::ems_Standard;
    request.kind = EMsgKind::emk_Error;
    request.text = UncaughtText(error);
    request.buttons = {EMsgButton::emb_Close};
    request.default_button = EMsgButton::emb_Close;
    CurrentMessageSink().Show(request);
  } catch (...) {
    // The last resort has nowhere left to report to.
  }
}

}  // namespace tlx::messages
