// Taking over a folder that holds the marker of an unfinished installation (install_marker.h): the
// next installation empties it and installs there. A marker alone does not make a folder safe to
// empty, so some folders are refused whatever marker they hold.
#pragma once
#include <optional>
#include <string>

namespace tlx::package {

// Why `folder` must not be emptied and taken over, in words for message 1613: it holds a
// distribution (a folder "Setup" with "kssum", or the setup program's configuration file
// `setup_config_name`), or the program running now, or the current folder; nullopt when it may.
std::optional<std::string> TakeoverRefusal(const std::string& folder, const std::string& setup_config_name);

}  // namespace tlx::package
