// The outcome of a run of the setup program or of tlxsetup, in every mode: its exit code and the text
// that explains it.
#pragma once
#include <string>

namespace tlx::app {

// Exit codes of every mode (the wizard, /SILENT, /VERYSILENT, /VERIFY, /UNINSTALL; setup.exe and
// tlxsetup alike), stable values that deployment tools map: every code but ese_Done means the
// operation did not complete.
enum class ESetupExit : int {
  ese_Done = 0,
  ese_CannotStart = 1,    // no setup configuration file, unsupported system, bad switch
  ese_Refused = 2,        // refused before anything was written (bad folder, bad shortcut name)
  ese_MediumDamaged = 3,  // /VERIFY: the distribution has problems (each one listed); nothing installed
  ese_Failed = 4,         // failed during the installation (bad volumes, file errors); undone
  ese_LogIncomplete = 5,  // did all it was asked, but the /LOG file could not be written in full
  ese_CancelledBefore = 6,  // cancelled by the user before anything was written
  ese_CancelledDuring = 7,  // cancelled by the user (or a signal) during the installation; undone
  ese_FolderExists = 8,     // the installation folder exists
  ese_NoRoom = 9,           // not enough space on the drive
  ese_Running = 10,         // another copy of the setup program, or another installation into the folder, runs
};

struct UnattendedResult {
  ESetupExit code = ESetupExit::ese_Done;
  std::string message;  // the text that explains a non-zero code
  bool shown = false;   // the user has seen it already, in the message dialog
};

}  // namespace tlx::app
