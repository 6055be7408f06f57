// Standard streams on POSIX: isatty and plain writes.
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/console.h"

namespace tlx::platform {

namespace {
// Every stream other than Out maps to the standard error descriptor.
int Descriptor(StdStream stream) { return stream == StdStream::Out ? STDOUT_FILENO : STDERR_FILENO; }
}  // namespace

// Drops argv[0], the program's own name: argc 3 gives argv[1] and argv[2], and an argc of 1 or
// less gives an empty list.
std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

// With SIGPIPE ignored, a write to a closed pipe fails with EPIPE instead of ending the process,
// and WriteStd then stops.
void IgnoreBrokenPipe() { signal(SIGPIPE, SIG_IGN); }

bool UseParentConsole() { return true; }

bool IsTerminal(StdStream stream) { return isatty(Descriptor(stream)) == 1; }

void WriteStd(StdStream stream, std::string_view utf8) {
  const int fd = Descriptor(stream);
  while (!utf8.empty()) {
    // A write may take only part of the text, so the rest is sent again; on EINTR it retries, and
    // on any other failure or a zero count the remainder is dropped without an error.
    const ssize_t done = write(fd, utf8.data(), utf8.size());
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return;
    utf8.remove_prefix(static_cast<size_t>(done));
  }
}

}  // namespace tlx::platform
