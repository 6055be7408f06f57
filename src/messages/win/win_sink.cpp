#include "messages/win/win_sink.h"

#include "messages/uncaught.h"
#include "messages/win/bs_box_window.h"
#include "messages/win/message_dialog.h"
#include "messages/win/window.h"

namespace tlx::win {

messages::MessageAnswer Win32MessageSink::Show(const messages::MessageRequest& original) {
  HWND owner = ActiveOwner();
  // The person reads the text without the system's code; the log has it.
  messages::MessageRequest request = original;
  // The suite's dialog breaks lines at "#" itself; the file layer's box and the standard box are given
  // line breaks.
  request.text = messages::ReaderText(original.text, original.style == messages::EMsgStyle::ems_Dialog);
  switch (request.style) {
    case messages::EMsgStyle::ems_FileBox:
      return BsBoxWindow(request).ShowModal(owner);
    case messages::EMsgStyle::ems_Standard: {
      ::MessageBoxW(owner, Wide(request.text).c_str(), ApplicationTitle().c_str(), MB_OK | MB_ICONERROR);
      messages::MessageAnswer answer;
      answer.button = request.default_button;
      return answer;
    }
    default:
      return TDMessages(request).ShowModal(owner);
  }
}

void InstallWin32MessageSink() {
  static Win32MessageSink sink;
  messages::SetMessageSink(&sink);
}

}  // namespace tlx::win
