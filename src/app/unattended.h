// The unattended installer shared by setup.exe (/SILENT, /VERYSILENT) and tlxsetup: the licence
// agreement counts as accepted, every window of the wizard is answered from the answer file, the
// switches and the windows' defaults, and the outcome becomes an exit code.
#pragma once
#include <functional>
#include <string>

#include "app/setup_exit.h"
#include "app/setup_switches.h"
#include "messages/message_sink.h"
#include "package/install/install_package.h"

namespace tlx::app {

// Runs the installation from DistributionFolder(switches). `shown_sink` shows the
// messages when neither /VERYSILENT nor /SUPPRESSMSGBOXES is given (nullptr: answered with their
// defaults); `progress` gets every log line of a /SILENT run, and `progress_view` (when given) shows
// the install step of a /SILENT run: its bars always, its error list only when messages are shown.
// Writes /LOG and /SAVEINF. The exit code tells how the wizard ended (WizardExit); a request to end
// from outside (platform::StopRequested) undoes the installation and ends with ese_CancelledDuring.
// Never raises.
UnattendedResult RunUnattended(const SetupSwitches& switches, messages::MessageSink* shown_sink,
                               const std::function<void(const std::string&)>& progress,
                               package::InstallView* progress_view = nullptr);

}  // namespace tlx::app
