/*
 * Finds the disk space an installation needs by installing the built distribution for variant 0
 * and variant 1 into folders under the work folder and taking the larger peak size. Without a
 * measuring program, or with fewer than two jobs, both runs happen in this process one after the
 * other. Otherwise two threads each start `tlxpack install --measure` as a child process and read
 * the peak from its last output line. Each measuring folder is removed after its run, whether it
 * worked or not, and any failure becomes a runtime_error naming the variant.
 */
#include "tools/tlxpack/measure.h"

#include <algorithm>
#include <array>
#include <exception>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "package/target/folder_size.h"
#include "platform/child_process.h"
#include "platform/config.h"
#include "platform/error.h"
#include "platform/fs.h"
#include "tools/tlxpack/error_text.h"
#include "tools/tlxpack/install.h"

namespace tlx::tlxpack {

namespace {

// Empty lines are dropped; errors {"x", "", "y"} for variant 1 give "...variant 1 failed:\n  x\n
// y".
std::string FailureText(int variant, const std::vector<std::string>& errors) {
  std::string lines;
  for (const std::string& line : errors) {
    if (!line.empty()) lines += "\n  " + line;
  }
  return "the measuring installation of variant " + std::to_string(variant) + " failed:" + lines;
}

// Removes the measuring installation's folder whatever happened in it.
void RemoveMeasureFolder(const std::string& folder) { platform::RemoveTree(folder); }

// One measuring installation in this process.
uint64_t MeasureHere(const std::string& distribution, const std::string& folder, int variant) {
  package::SizeMeasure measure;
  measure.enabled = true;
  std::vector<std::string> errors;
  try {
    // A thrown error is caught so the folder below is still removed before the failure is raised.
    errors = InstallDistribution(distribution, folder, variant, &measure);
  } catch (const std::exception& error) {
    errors.push_back(ErrorText(error));  // the installer's own message
  }
  RemoveMeasureFolder(folder);
  if (!errors.empty()) throw std::runtime_error(FailureText(variant, errors));
  return measure.PeakSize;
}

// One measuring installation by `program` (`tlxpack install ... --measure`, which prints the peak
// size as its last line).
uint64_t MeasureByProgram(const std::string& program, const std::string& distribution, const std::string& folder,
                          int variant) {
  // The program has a drive map of its own: it gets the folders as the system names them.
  const std::optional<std::string> native_distribution = platform::NativePath(distribution);
  const std::optional<std::string> native_folder = platform::NativePath(folder);
  // The child resolves paths with its own drive map, so both folders must have a system name
  // before it starts.
  if (!native_distribution || !native_folder) throw std::runtime_error(distribution + ": no such drive");
  // An empty result means the program could not be started at all.
  const std::optional<platform::ProgramResult> result = platform::RunProgram(
      {program, "install", *native_distribution, *native_folder, "--variant", std::to_string(variant), "--measure"});
  // The folder is removed before the result is examined, so no outcome leaves it behind.
  RemoveMeasureFolder(folder);
  if (!result) {
    throw std::runtime_error(program + ": cannot be started to measure the installation (" +
                             platform::SystemMessage(platform::LastError()) + ")");
  }
  std::vector<std::string> lines;
  size_t start = 0;
  // A trailing newline yields no empty last line: "123\n" gives the single line "123".
  while (start < result->output.size()) {
    const size_t end = std::min(result->output.find('\n', start), result->output.size());
    lines.push_back(result->output.substr(start, end - start));
    start = end + 1;
  }
  if (result->exit_code == 0 && !lines.empty()) {
    const std::string& last = lines.back();
    // The last line must be 1 to 20 digits, the width of a 64-bit count.
    if (!last.empty() && last.size() <= 20 && last.find_first_not_of("0123456789") == std::string::npos) {
      return std::stoull(last);
    }
  }
  // With a nonzero exit, the child's own output lines make up the failure text; with exit 0 they
  // gain a note that no size came.
  if (result->exit_code == 0) lines.push_back("no peak size printed");
  throw std::runtime_error(FailureText(variant, lines));
}

}  // namespace

uint64_t MeasureRequiredSpace(const std::string& distribution, const std::string& work_folder, unsigned jobs,
                              const std::string& measuring_program) {
  auto folder = [&](int variant) { return work_folder + "/measure" + std::to_string(variant); };
  // In-process measuring runs sequentially because InstallDistribution changes process-wide state:
  // the current folder, the drive map and the configuration record.
  if (jobs < 2 || measuring_program.empty()) {
    uint64_t required = 0;
    for (int variant = 0; variant <= 1; ++variant) {
      required = std::max(required, MeasureHere(distribution, folder(variant), variant));
    }
    return required;
  }
  std::array<uint64_t, 2> peaks{};
  std::array<std::exception_ptr, 2> errors;
  std::vector<std::thread> threads;
  for (int variant = 0; variant <= 1; ++variant) {
    // Each thread writes only its own slot of peaks and errors, so the arrays need no lock.
    threads.emplace_back([&, variant] {
      try {
        peaks[variant] = MeasureByProgram(measuring_program, distribution, folder(variant), variant);
      } catch (...) {
        errors[variant] = std::current_exception();
      }
    });
  }
  // Both threads are joined before any error is rethrown; variant 0's error wins when both failed.
  for (std::thread& thread : threads) thread.join();
  for (const std::exception_ptr& error : errors) {
    if (error) std::rethrow_exception(error);
  }
  return std::max(peaks[0], peaks[1]);
}

}  // namespace tlx::tlxpack
