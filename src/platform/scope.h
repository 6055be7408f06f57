// Whom an installation is for: the user who runs it, or every user of the machine. It picks the
// registry root (HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE) and the desktop (the user's own or the
// all-users desktop).
#pragma once
#include <cstdint>

namespace tlx::platform {

// Stable values: a record may hold them.
enum class Scope : uint8_t {
  kCurrentUser = 0,
  kAllUsers = 1,
};

}  // namespace tlx::platform
