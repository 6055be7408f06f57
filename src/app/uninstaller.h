// The uninstaller: setup.exe /UNINSTALL (the copy "Uninstall.exe" in the installation folder that
// the registry entry names, needing no distribution) and tlxsetup /UNINSTALL.
#pragma once
#include <functional>
#include <string>

#include "app/setup_switches.h"
#include "app/setup_exit.h"
#include "messages/message_sink.h"

namespace tlx::app {

// The installation /UNINSTALL removes and how it was found.
struct InstallationFound {
  std::string dir;        // empty: none
  std::string via_key;    // the registry entry's key name when the entry named it, else empty
  platform::Scope via_scope = platform::Scope::kCurrentUser;  // the root that entry is below
};

// /DIR when given, else the program's own folder when it holds an installation record, else the
// folder the first installation's registry entry names: the current user's, else the machine's.
InstallationFound InstallationToRemove(const SetupSwitches& switches);

// Removes the installed suite (package/uninstall.h). Nothing is asked or touched before its record
// is read and bound to its folder and, when the registry entry named it, to that entry. Without
// /SILENT, /VERYSILENT or /SUPPRESSMSGBOXES it then asks question 2608 through `shown_sink`, and at
// the end tells what happened (3608; 3609 naming the folders left for the user's files and the
// files changed since installing; 3611 naming what else stayed; or error 609 naming what could not
// be removed). Logs every step to /LOG; `progress` gets the log lines of a /SILENT run.
// Exit codes: ese_Done removed (the folder may stay with the user's files); ese_CannotStart no
// installation found (error 608) or a log that cannot be opened; ese_Refused a record or entry that
// cannot be acted on, or an installation for every user removed without administrator rights
// (error 615 naming it; nothing removed); ese_CancelledBefore the question
// answered "no" (nothing removed); ese_Failed something of the installation could not be removed
// (its uninstaller, record and entry stay for another run). Never raises.
UnattendedResult RunUninstall(const SetupSwitches& switches, messages::MessageSink* shown_sink,
                              const std::function<void(const std::string&)>& progress);

}  // namespace tlx::app
