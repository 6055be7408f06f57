// The message sink of a logged run (the unattended installer, the uninstaller, the wizard with /LOG):
// every message is logged, kept in order, and then shown by the sink behind it, or answered with its
// default button when the run shows no messages.
#pragma once
#include <string>
#include <vector>

#include "app/setup_log.h"
#include "messages/message_sink.h"

namespace tlx::app {

class LoggingSink : public messages::MessageSink {
 public:
  // `log` and `shown` must outlive the sink; `shown` nullptr: nothing is shown.
  LoggingSink(SetupLog& log, messages::MessageSink* shown) : log_(log), shown_(shown) {}
  messages::MessageAnswer Show(const messages::MessageRequest& request) override;

  // The plain text of the last message, empty before the first.
  const std::string& last() const { return last_; }
  // Every message of the run, in order, as plain texts.
  const std::vector<std::string>& texts() const { return texts_; }

 private:
  SetupLog& log_;
  messages::MessageSink* shown_;
  std::string last_;
  std::vector<std::string> texts_;
};

}  // namespace tlx::app
