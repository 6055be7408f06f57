/*
 * Writes a run's log lines, each stamped with the local date and time, to an optional file and an
 * optional echo. The constructor opens the file for appending and raises a system error when it
 * cannot. Line records the first failed write in failure_ instead of raising it, and
 * NoteLogFailure reads that text at the run's end.
 */
#include "app/setup_log.h"

#include <ctime>

#include "messages/zerror.h"
#include "platform/error.h"

namespace tlx::app {

SetupLog::SetupLog(const std::string& path) : path_(path) {
  // An empty path opens no file: file_ stays invalid, and lines reach only the echo, if one is
  // set.
  if (path.empty()) return;
  platform::OpenOptions options;
  options.access = platform::Access::Write;
  options.share = platform::kShareRead;
  // OpenAlways together with the seek to the end keeps an existing log and appends to it;
  // kShareRead lets others read the log while it is open.
  options.disposition = platform::Disposition::OpenAlways;
  file_ = platform::File::Open(path, options);
  if (!file_.valid() || !file_.Seek(0, platform::Origin::End)) messages::RaiseSysError(path);
}

void SetupLog::Line(std::string_view kind, std::string_view text) {
  if (!file_.valid() && !echo_) return;  // nobody reads it: no clock and no time zone per file
  const std::time_t now = std::time(nullptr);
  char stamp[32] = "";
  // If localtime gives nothing, the stamp stays empty and the line starts with a blank.
  if (const std::tm* local = std::localtime(&now)) std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", local);
  std::string line = std::string(stamp) + " " + std::string(kind) + ": " + std::string(text);
  // The echo gets the line without the trailing CRLF that the file gets.
  if (echo_) echo_(line);
  line += "\r\n";
  if (file_.valid()) {
    uint32_t done = 0;
    bool written = file_.Write(line.data(), static_cast<uint32_t>(line.size()), &done);
    // A write that succeeds but writes fewer bytes is treated as a full disk, so the failure text
    // names that cause.
    if (written && done < line.size()) {
      platform::SetLastError(platform::err::kDiskFull);  // a short write: no room for the rest
      written = false;
    }
    if (written) written = file_.Flush();
    // Only the first failure is kept; later lines are still tried.
    if (!written && failure_.empty()) failure_ = path_ + ": " + messages::SysErrorText(platform::LastError());
  }
}

}  // namespace tlx::app
