// Running a program on POSIX: posix_spawnp with one pipe for both output streams and /dev/null as
// standard input.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/child_process.h"
#include "platform/error.h"
#include "platform/posix/posix_internal.h"

extern char** environ;

namespace tlx::platform {
namespace {

// A file descriptor closed on destruction.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { Reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// Starts `args` with `actions` and no signal blocked, whatever this process blocks (OnInterrupt);
// `search_path` looks the program up as a shell would. Its process id, or nullopt with the error set.
std::optional<pid_t> Spawn(const std::vector<std::string>& args, const posix_spawn_file_actions_t& actions,
                           bool search_path) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  pid_t pid = 0;
  const int spawned = search_path ? ::posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ)
                                  : ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) {
    posix::SetErrnoError(spawned);
    return std::nullopt;
  }
  return pid;
}

}  // namespace

std::optional<ProgramResult> RunProgram(const std::vector<std::string>& args) {
  if (args.empty()) {
    SetLastError(err::kInvalidParameter);
    return std::nullopt;
  }
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    posix::SetErrnoError(errno);
    return std::nullopt;
  }
  Fd read_end(ends[0]);
  Fd write_end(ends[1]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, write_end.get(), 1);
  posix_spawn_file_actions_adddup2(&actions, write_end.get(), 2);
  const std::optional<pid_t> started = Spawn(args, actions, true);
  posix_spawn_file_actions_destroy(&actions);
  if (!started) return std::nullopt;
  const pid_t pid = *started;
  write_end.Reset();
  ProgramResult result;
  char block[4096];
  for (;;) {
    const ssize_t got = ::read(read_end.get(), block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    const size_t room = kMaxProgramOutput - result.output.size();
    result.output.append(block, std::min<size_t>(room, static_cast<size_t>(got)));
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      posix::SetErrnoError(errno);
      return std::nullopt;
    }
  }
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

namespace {

// The descriptor a started program finds its channel on; high enough to be free of anything the
// program opens before it reports.
constexpr int kChannelFd = 200;

// "<descriptor>:<starter's process id>".
bool ParseToken(const std::string& token, int* fd, pid_t* starter) {
  long parsed_fd = 0;
  long parsed_pid = 0;
  char tail = 0;
  if (std::sscanf(token.c_str(), "%ld:%ld%c", &parsed_fd, &parsed_pid, &tail) != 2 || parsed_fd < 0 || parsed_pid <= 0) {
    SetLastError(err::kInvalidParameter);
    return false;
  }
  *fd = static_cast<int>(parsed_fd);
  *starter = static_cast<pid_t>(parsed_pid);
  return true;
}

}  // namespace

std::optional<int> RunAndAwaitReport(const std::vector<std::string>& args, const std::string& token_prefix) {
  if (args.empty()) {
    SetLastError(err::kInvalidParameter);
    return std::nullopt;
  }
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    posix::SetErrnoError(errno);
    return std::nullopt;
  }
  Fd read_end(ends[0]);
  Fd write_end(ends[1]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, write_end.get(), kChannelFd);  // dup2 leaves it open across exec
  std::vector<std::string> full = args;
  full.push_back(token_prefix + std::to_string(kChannelFd) + ":" + std::to_string(::getpid()));
  const std::optional<pid_t> started = Spawn(full, actions, false);
  posix_spawn_file_actions_destroy(&actions);
  if (!started) return std::nullopt;
  const pid_t pid = *started;
  write_end.Reset();
  int32_t code = 0;
  size_t got = 0;
  while (got < sizeof code) {
    const ssize_t n = ::read(read_end.get(), reinterpret_cast<char*>(&code) + got, sizeof code - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  if (got == sizeof code) return code;  // the program runs on; it is not this process's to wait for
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      posix::SetErrnoError(errno);
      return std::nullopt;
    }
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool ReportToStarter(const std::string& token, int code) {
  int fd = -1;
  pid_t starter = 0;
  if (!ParseToken(token, &fd, &starter)) return false;
  const int32_t value = code;
  const bool written = ::write(fd, &value, sizeof value) == static_cast<ssize_t>(sizeof value);
  if (!written) posix::SetErrnoError(errno);
  ::close(fd);
  return written;
}

bool AwaitStarterEnd(const std::string& token, uint32_t timeout_ms) {
  int fd = -1;
  pid_t starter = 0;
  if (!ParseToken(token, &fd, &starter)) return false;
  // A process that ends hands its children on at once, before anyone has collected its status.
  for (uint32_t waited = 0; ::getppid() == starter; waited += 10) {
    if (waited >= timeout_ms) return false;
    ::usleep(10000);
  }
  return true;
}

}  // namespace tlx::platform
