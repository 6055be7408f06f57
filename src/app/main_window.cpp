/*
 * Switches the setup program's messages to Russian, joins folder paths, and runs the main window's
 * first showing and the licence acceptance. FormShow takes the start folder and sets measuring
 * mode when the marker file is there. Otherwise it reads RequiredSpace from the setup
 * configuration file and fails with error 605 when that cannot be read. AgreementAccepted checks
 * the system before it runs the main window.
 */
#include "app/main_window.h"

#include "app/os_version.h"
#include "config/config_record.h"
#include "messages/file_msg.h"
#include "messages/lang_box.h"
#include "messages/msg_wrappers.h"
#include "platform/fs.h"

namespace tlx::app {

void UseRussianMessages() {
  config::Config().SetDocLanguage(config::kLangRussian);
  config::Config().SetInterfaceLanguage(config::kLangRussian);
  // The dialog's buttons and check box follow the controls' language: a message before the main
  // window (1602 over the licence) must not read "Вихід" under a Russian text.
  messages::SetInterfaceLang(messages::elg_Rus);
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  // Example: "c:\dist" and "a.cfg" give "c:\dist\a.cfg", "c:\" keeps its single backslash, and an
  // empty folder gives the bare name.
  if (!path.empty() && path.back() != '\\') path += '\\';
  path += name;
  return path;
}

bool TInsMain::FormShow(platform::Size screen) { return FormShow(screen, platform::CurrentFolder()); }

bool TInsMain::FormShow(platform::Size screen, const std::string& start_dir) {
  messages::SetInterfaceLang(messages::elg_Rus);
  messages::SetFileMsgLang(config::kLangRussian);
  StartDir = start_dir;
  MeasureMode = platform::FileExists(JoinPath(StartDir, kMeasureMarker));
  Measure.enabled = MeasureMode;
  if (!MeasureMode) {
    const std::optional<uint64_t> space = package::ReadRequiredSpace(JoinPath(StartDir, kSetupConfigFile));
    if (!space) {
      UseRussianMessages();
      messages::MsgError(StartDir, kMsgNoSetupConfig);
      return false;
    }
    RequiredSpace = *space;
  }
  PanUpdtVisible = false;
  // Centres the panel: a 1024-wide screen gives (1024 - 375) / 2 = 324.
  PanCompLeft = (screen.width - kPanCompWidth) / 2;
  PanCompTop = (screen.height - kPanCompHeight) / 2;
  return true;
}

bool AgreementAccepted(const std::function<void()>& run_main) {
  TOSVers version;
  UseRussianMessages();
  if (version.OSFamily() == kUnsupportedFamily) {
    messages::MsgWarning("", kMsgBadSystem);
    return false;
  }
  run_main();
  return true;
}

}  // namespace tlx::app
