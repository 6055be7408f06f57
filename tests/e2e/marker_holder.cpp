// Stands for an installation running in a folder: takes the lock of the folder's marker (an
// unfinished installation's, which the test writes) as the setup program's folder step does, says
// "locked" on standard output, and holds it until the file named by its second argument appears.
//   marker_holder.exe FOLDER RELEASE_FILE   exit code 0; 2 when the lock could not be taken
#include <windows.h>

#include <cstdio>
#include <string>

#include "package/undo/install_marker.h"
#include "platform/fs.h"
#include "platform/text.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  const auto utf8 = [](const wchar_t* text) {
    return tlx::platform::Utf16ToUtf8(reinterpret_cast<const char16_t*>(text)).value_or("");
  };
  tlx::package::InstallMarkerLock lock;
  if (lock.Lock(utf8(argv[1])) != tlx::package::InstallMarkerLock::ETake::etk_Taken) return 2;
  std::printf("locked\n");
  std::fflush(stdout);
  while (!tlx::platform::FileExists(utf8(argv[2]))) ::Sleep(100);
  return 0;
}
