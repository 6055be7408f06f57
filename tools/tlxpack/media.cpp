/*
 * Builds the shipped media from a distribution folder: the ISO image by running xorriso with fixed
 * owners, permissions and dates, and the ZIP archive through WriteZip from the sorted file list.
 * MediaDate picks the one moment both carry, and IsoLabelProblem checks a label before it reaches
 * xorriso. Each writer builds its output under the target name plus ".part" and moves it over the
 * target only when complete, deleting the partial file when the tool or writer fails.
 */
#include "tools/tlxpack/media.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "platform/child_process.h"
#include "platform/config.h"
#include "platform/error.h"
#include "platform/fs.h"
#include "tools/tlxpack/civil_time.h"
#include "tools/tlxpack/paths.h"
#include "tools/tlxpack/zip_writer.h"

namespace tlx::tlxpack {
namespace {

constexpr int64_t k1980 = 315532800;  // 1980-01-01, the earliest date a ZIP entry holds
constexpr size_t kMaxLabel = 16;      // Joliet keeps 16 characters of the volume label

// Turns a builder path into the path the host system opens; a drive with no mapping makes the
// whole operation fail here, before any tool runs.
std::string NativeOf(const std::string& path) {
  const std::optional<std::string> native = platform::NativePath(path);
  if (!native) throw std::runtime_error(path + ": no such drive");
  return *native;
}

// Walks `folder` depth-first, each level sorted by the byte order of names, and appends a folder's
// own entry (name ending in "/") before everything inside it; e.g. Setup holding kssum gives
// "Setup/" then "Setup/kssum". A listing failure anywhere aborts the whole walk.
void List(const std::string& folder, const std::string& prefix, std::vector<DistributionFile>& files) {
  auto entries = platform::ListFolder(folder, "*");
  if (!entries) throw std::runtime_error(folder + ": cannot be listed");
  std::vector<platform::FolderEntry> sorted;
  for (platform::FolderEntry& entry : *entries) {
    if (entry.name != "." && entry.name != "..") sorted.push_back(std::move(entry));
  }
  std::sort(sorted.begin(), sorted.end(),
            [](const platform::FolderEntry& a, const platform::FolderEntry& b) { return a.name < b.name; });
  for (const platform::FolderEntry& entry : sorted) {
    const std::string path = JoinPath(folder, entry.name);
    if ((entry.attributes & platform::attr::kDirectory) != 0) {
      files.push_back({prefix + entry.name + "/", path, true});
      List(path, prefix + entry.name + "/", files);
    } else {
      files.push_back({prefix + entry.name, path, false});
    }
  }
}

// Replaces `target` by the finished `temporary`, or removes `temporary` and throws.
void PutInPlace(const std::string& temporary, const std::string& target) {
  if (!platform::MoveFile(temporary, target, true)) {
    // The reason is read before DeleteFile, which could replace the last error with its own.
    const std::string why = platform::SystemMessage(platform::LastError());
    platform::DeleteFile(temporary);
    throw std::runtime_error(target + ": cannot be written (" + why + ")");
  }
}

}  // namespace

std::string IsoLabelProblem(const std::string& label) {
  // Lengths count bytes, and any byte outside A-Z, 0-9 and "_" fails below, so a non-ASCII label
  // is refused either way.
  if (label.empty() || label.size() > kMaxLabel) return "a volume label has 1 to 16 characters";
  for (char c : label) {
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) {
      return "a volume label takes A-Z, 0-9 and \"_\" only";
    }
  }
  return {};
}

int64_t MediaDate(const std::vector<std::string>& inputs) {
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
    const std::string text = epoch;
    // At most 12 digits keeps std::stoll from overflowing; a sign, blank or other character makes
    // the variable count as unset. A value before 1980 is raised to it, e.g. "0" gives 315532800.
    if (!text.empty() && text.size() <= 12 && text.find_first_not_of("0123456789") == std::string::npos) {
      return std::max<int64_t>(std::stoll(text), k1980);
    }
  }
  int64_t newest = k1980;
  for (const std::string& input : inputs) {
    const std::optional<std::string> native = platform::NativePath(input);
    // An input with no native path or no readable time is skipped rather than failing; with none
    // usable the result stays at 1980.
    if (!native) continue;
    std::error_code error;
    const std::u8string utf8(native->begin(), native->end());
    const auto time = std::filesystem::last_write_time(std::filesystem::path(utf8), error);
    if (error) continue;
    const auto system = std::chrono::file_clock::to_sys(time);
    newest = std::max<int64_t>(newest, std::chrono::duration_cast<std::chrono::seconds>(system.time_since_epoch()).count());
  }
  return newest;
}

std::vector<DistributionFile> DistributionFiles(const std::string& distribution) {
  std::vector<DistributionFile> files;
  List(distribution, "", files);
  return files;
}

void WriteIsoImage(const std::string& distribution, const std::string& iso, const std::string& label, int64_t date) {
  const std::string temporary = iso + ".part";
  if (platform::Attributes(temporary)) platform::DeleteFile(temporary);
  // xorriso appends a session to an image that exists: it starts from nothing.
  const std::string when = "=" + std::to_string(date);
  // The volume's UUID (for boot loaders): the date as 16 digits, YYYYMMDDhhmmsscc.
  const CivilTime t = CivilFromUnix(date);
  char uuid[32];
  // For 315532800 this gives "1980010100000000": four digits of year, two each for month through
  // second, then "00" for hundredths.
  std::snprintf(uuid, sizeof uuid, "%04lld%02u%02u%02u%02u%02u00", static_cast<long long>(t.year), t.month, t.day,
                t.hour, t.minute, t.second);
  // The blanket chmod 0444 comes before the -find over folders, so folders end at 0555 and files
  // at 0444; swapping them would leave every folder at 0444.
  const std::vector<std::string> args = {
      kIsoTool, "-no_rc", "-abort_on", "FAILURE", "-report_about", "FAILURE", "-local_charset", "UTF-8",
      "-outdev", NativeOf(temporary), "-volid", label, "-joliet", "on",
      "-volume_date", "uuid", uuid, "-volume_date", "c", when, "-volume_date", "m", when,
      "-volume_date", "all_file_dates", when, "-iso_nowtime", when,
      "-map", NativeOf(distribution), "/",
      // The same owner and permissions whoever builds: read-only files, folders that can be entered.
      "-chown_r", "0", "/", "--", "-chgrp_r", "0", "/", "--", "-chmod_r", "0444", "/", "--",
      "-find", "/", "-type", "d", "-exec", "chmod", "0555", "--",
      "-commit"};
  const std::optional<platform::ProgramResult> result = platform::RunProgram(args);
  if (!result) {
    throw std::runtime_error(iso + ": " + std::string(kIsoTool) + " cannot be started (" +
                             platform::SystemMessage(platform::LastError()) + "); install Debian's xorriso");
  }
  if (result->exit_code != 0) {
    platform::DeleteFile(temporary);
    // Trailing line breaks are stripped so the message ends on xorriso's last words.
    std::string said = result->output;
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
    throw std::runtime_error(iso + ": " + std::string(kIsoTool) + " failed: " + said);
  }
  PutInPlace(temporary, iso);
}

void WriteZipArchive(const std::string& distribution, const std::string& zip, int64_t date) {
  std::vector<ZipEntry> entries;
  for (const DistributionFile& file : DistributionFiles(distribution)) {
    // Folder entries carry an empty path; only files carry one to read.
    entries.push_back({file.name, file.folder ? std::string() : file.path});
  }
  const std::string temporary = zip + ".part";
  try {
    WriteZip(temporary, entries, date);
  } catch (...) {
    platform::DeleteFile(temporary);
    throw;
  }
  PutInPlace(temporary, zip);
}

}  // namespace tlx::tlxpack
