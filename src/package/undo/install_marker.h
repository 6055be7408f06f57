// The marker of an installation in progress: a small file in the installation folder, written
// before anything else and removed after everything else. A folder holding it exists only because
// an installation of this suite did not finish (a power cut, a killed process), so the next
// installation may take the folder over and empty it.
#pragma once
#include <cstdint>
#include <string>

#include "platform/file.h"

namespace tlx::package {

inline constexpr char kInstallMarkerName[] = "TlxSetup5_320.unfinished";

// The marker held open with an exclusive lock for the whole run (flock on POSIX, LockFileEx on
// Windows): one installation at a time into a folder, whatever name another run reaches it by
// (another drive letter onto the same folder, other letter case). Move-only; the lock ends with the
// object or Release().
class InstallMarkerLock {
 public:
  enum class ETake : uint8_t {
    etk_Taken,          // held by this object
    etk_HeldElsewhere,  // another run holds the marker: another installation into the folder runs
    etk_NoMarker,       // an existing folder without a marker
    etk_Failed,         // the marker could not be made or opened (LastError set)
  };

  // The marker of a folder the caller just made: written complete and locked under another name,
  // then renamed into place, so that nobody sees it unlocked or half written. A marker that is there
  // already (another run made the folder at the same moment) is locked as Lock does.
  ETake Create(const std::string& install_dir);
  // The marker an interrupted installation left in `install_dir`, as it is (its bytes stay).
  ETake Lock(const std::string& install_dir);
  bool held() const { return file_.valid(); }
  // Ends the lock (the marker file stays unless removed first).
  void Release() { file_.Close(); }

 private:
  platform::File file_;
};

// Writes the marker into `install_dir`: the product code and "Version=" + the suite version on its
// first two lines, then a line for whoever opens it. Raises the file layer's ZError on failure.
void WriteInstallMarker(const std::string& install_dir);

// True when `folder` (not itself a link) holds a plain marker file (not a link) naming this
// product and version.
bool HoldsInstallMarker(const std::string& folder);

// Deletes the marker of `install_dir`; true when it is gone (also when it was not there).
bool RemoveInstallMarker(const std::string& install_dir);

}  // namespace tlx::package
