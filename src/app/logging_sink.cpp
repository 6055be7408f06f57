/*
 * Each message's plain text becomes the last text, is appended and logged, then is shown behind,
 * or answered with its default button.
 */
#include "app/logging_sink.h"

#include "app/run_texts.h"

namespace tlx::app {

messages::MessageAnswer LoggingSink::Show(const messages::MessageRequest& request) {
  last_ = PlainMessageText(request.text);
  texts_.push_back(last_);
  log_.Line("message", last_);
  if (shown_ != nullptr) return shown_->Show(request);
  messages::MessageAnswer answer;
  answer.button = request.default_button;
  return answer;
}

}  // namespace tlx::app
