// A private working folder, by default in the system's temporary folder (install buffers, unpacked
// volumes, measuring installations), emptied and removed on destruction, and on an interrupt as well.
#pragma once
#include <string>

namespace tlx::tlxpack {

class ScratchFolder {
 public:
  // Creates a fresh folder; throws std::runtime_error when none can be made.
  ScratchFolder();
  // Creates a fresh folder named `prefix` and a number inside the existing folder `parent`.
  ScratchFolder(const std::string& parent, const std::string& prefix);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // The folder, without a trailing separator.
  const std::string& path() const { return path_; }
  // path() + separator + name.
  std::string Path(const std::string& name) const;

 private:
  std::string path_;
};

// From now on, a process asked to end from outside (Ctrl+C, SIGTERM, the console closed) first
// removes every working folder that still exists, then ends as the request says. For a program's
// main, before it starts any thread.
void RemoveScratchFoldersOnInterrupt();

}  // namespace tlx::tlxpack
