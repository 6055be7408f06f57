/*
 * Writes and reads the installation record, a text file in the installation folder listing what an
 * installation made, for the uninstaller. During installation InstallRecord gathers relative
 * folder and file paths through FolderCreated and FileWritten. MeasureInstalledFiles then fills in
 * each file's size and SHA-256 on several threads. FormatInstallRecord renders the sections and
 * closes with an End= line holding the line count and SHA-256 of all the text before it, and
 * WriteInstallRecord replaces the file with that text. ReadInstallRecord refuses links and
 * oversized files; ParseInstallRecord checks the closing line before ParseBody validates every
 * line.
 */
#include "package/undo/install_record.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <span>
#include <system_error>
#include <thread>

#include "messages/zerror.h"
#include "package/buffer/manifest_line.h"
#include "package/undo/suite_identity.h"
#include "package/volumes/volume_pipeline.h"
#include "platform/error.h"
#include "platform/file.h"
#include "platform/fs.h"
#include "platform/sha256.h"
#include "platform/text.h"
#include "store/settings_file.h"

namespace tlx::package {

namespace {

// A record lists one line per file and folder: 16 MiB holds far more than any installation makes.
constexpr uint32_t kMaxRecordSize = 16u << 20;
// Each measuring thread owns one buffer of this size.
constexpr uint32_t kHashBlock = 1u << 20;
constexpr size_t kIdDigits = 32;
// The record's last line: "End=" + line count + space + 64 lowercase hex digits.
constexpr char kClosingKey[] = "End=";
// The values of the Scope line; only the machine's is written, a record without it is the user's.
constexpr char kScopeUser[] = "user";
constexpr char kScopeMachine[] = "machine";
// Owner values longer than this are refused when parsing.
constexpr size_t kMaxOwner = 256;

// Every name comparison here goes through this, so letter case never decides a match.
std::string Upper(std::string_view text) { return platform::UpperUtf8(text); }

// Paths are kept with backslashes, whichever separator the record used.
std::string Slashes(std::string text) {
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  return text;
}

// The parts of a path, "\" and "/" alike.
std::vector<std::string> Parts(std::string_view path) {
  // Empty parts are kept: "C:\A\\B\" gives "C:", "A", "", "B", "", and an empty path gives one
  // empty part.
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = path.size();
    parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

bool SamePath(std::string_view a, std::string_view b) {
  // Trailing empty parts are dropped, so a trailing separator does not matter, but a doubled
  // separator inside still does.
  std::vector<std::string> pa = Parts(a), pb = Parts(b);
  while (!pa.empty() && pa.back().empty()) pa.pop_back();
  while (!pb.empty() && pb.back().empty()) pb.pop_back();
  if (pa.size() != pb.size()) return false;
  for (size_t i = 0; i < pa.size(); ++i) {
    if (Upper(pa[i]) != Upper(pb[i])) return false;
  }
  return true;
}

// The part of `path` below `dir` ("" for dir itself); nullopt when it is not below it.
std::optional<std::string> Below(const std::string& dir, const std::string& path) {
  // With dir "C:\T" and path "c:/t/Bin/x.dll", the result is "Bin\x.dll"; path equal to dir gives
  // "".
  const std::vector<std::string> pd = Parts(dir), pp = Parts(path);
  if (pp.size() < pd.size()) return std::nullopt;
  for (size_t i = 0; i < pd.size(); ++i) {
    if (Upper(pd[i]) != Upper(pp[i])) return std::nullopt;
  }
  std::string relative;
  for (size_t i = pd.size(); i < pp.size(); ++i) relative += (relative.empty() ? "" : "\\") + pp[i];
  return relative;
}

// True when `relative` is new to `list` (letter case aside), which the caller then appends it to.
// The index keeps the upper-cased names, so that noting N paths costs N look-ups rather than N
// passes; entries added to the list directly are taken in at the next note.
template <typename Item, typename NameOf>
bool NoteOnce(const std::vector<Item>& list, InstallRecord::NotedIndex& index, const std::string& relative,
              NameOf name_of) {
  // `indexed` counts the list entries already in `upper`; a list shorter than that count cannot
  // match the index any more.
  if (index.indexed > list.size()) index = {};  // the list was cut or replaced: index it anew
  for (; index.indexed < list.size(); ++index.indexed) index.upper.insert(Upper(name_of(list[index.indexed])));
  // A name already seen, in any letter case, is refused, and the list stays as it is.
  if (!index.upper.insert(Upper(relative)).second) return false;
  // This counts the entry the caller appends next. For example, with 2 entries indexed, a new
  // "Bin" makes indexed 3 and the list then has 3.
  ++index.indexed;
  return true;
}

// Why a relative path is not one the installation could have written: each part a name it makes.
std::optional<std::string> RelativeProblem(std::string_view path) {
  if (path.empty()) return "пустой путь";
  for (const std::string& part : Parts(path)) {
    // The first part with a problem is named in the message.
    if (std::optional<std::string> problem = InstallNameProblem(part)) return "\"" + part + "\": " + *problem;
  }
  return std::nullopt;
}

// Why a text is not an absolute folder path "X:\name\...".
std::optional<std::string> AbsoluteProblem(std::string_view path) {
  // OR-ing 0x20 turns an ASCII capital into its small letter ('C' becomes 'c'), so both letter
  // cases pass the range test.
  const char drive = path.empty() ? '\0' : static_cast<char>(path[0] | 0x20);
  // At least 4 bytes are needed, so "C:\" alone is refused: a name must follow the root.
  if (path.size() < 4 || drive < 'a' || drive > 'z' || path[1] != ':' || (path[2] != '\\' && path[2] != '/')) {
    return "не полный путь папки";
  }
  return RelativeProblem(path.substr(3));
}

bool IsHex(std::string_view text, size_t digits) {
  if (text.size() != digits) return false;
  for (char c : text) {
    // Only lowercase digits pass, so an uppercase checksum or Id is refused.
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Accepts the product code alone, or the product code, "_" and at least one ASCII letter or digit.
bool IsKeyName(std::string_view key) {
  const std::string_view base = kProductCode;
  if (key == base) return true;
  if (!key.starts_with(base) || key.size() < base.size() + 2 || key[base.size()] != '_') return false;
  for (char c : key.substr(base.size() + 1)) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  }
  return true;
}

std::string HexOf(std::string_view bytes) {
  const auto digest = platform::Sha256Of(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  // An empty string when hashing fails; it never equals the 64 digits of a valid End= line, so
  // such a record is refused.
  return digest ? platform::DigestHex(*digest) : std::string();
}

// Counts '\n' only, so a last line without one is not counted.
size_t LineCount(std::string_view text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

std::string RecordPath(const std::string& install_dir) { return install_dir + "\\" + kInstallRecordName; }

// Parses the lines before the closing line.
std::optional<InstallRecord> ParseBody(std::string_view text, std::string* error) {
  InstallRecord record;
  std::string section;
  bool have_format = false;
  size_t number = 0;
  // Kept with their line numbers and checked after the loop, because Dir may come later in
  // [Setup].
  std::vector<std::pair<size_t, std::string>> parents;  // line number, folder
  const auto fail = [&](const std::string& what) -> std::optional<InstallRecord> {
    // Number 0 marks an error about the record as a whole, so no line is named.
    if (error) *error = (number != 0 ? "строка " + std::to_string(number) + ": " : std::string()) + what;
    return std::nullopt;
  };
  while (!text.empty()) {
    ++number;
    const size_t end = text.find('\n');
    std::string line(text.substr(0, end));
    // A last line without '\n' is consumed whole.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Blank lines and ';' comments are skipped anywhere, even before the first section.
    if (line.empty() || line[0] == ';') continue;
    if (!platform::IsValidUtf8(line)) return fail("текст не в UTF-8");
    if (line[0] == '[') {
      if (line.back() != ']') return fail("не закрыто имя раздела");
      section = line.substr(1, line.size() - 2);
      if (section != "Setup" && section != "CreatedParents" && section != "Folders" && section != "Files")
        return fail("неизвестный раздел [" + section + "]");
      continue;
    }
    if (section == "Setup") {
      // Only the first '=' splits, so a value may itself contain '='.
      const size_t eq = line.find('=');
      if (eq == std::string::npos) return fail("ожидается имя=значение");
      const std::string key = line.substr(0, eq);
      std::string value = line.substr(eq + 1);
      if (key == "Format") {
        // Compared as text with the decimal form of kInstallRecordFormat. A key given twice keeps
        // its last value.
        if (value != std::to_string(kInstallRecordFormat)) return fail("формат " + value + " записан другой программой");
        have_format = true;
      } else if (key == "Version") {
        record.version = std::move(value);
      } else if (key == "Dir") {
        if (auto problem = AbsoluteProblem(value)) return fail("Dir: " + *problem);
        record.install_dir = Slashes(std::move(value));
      } else if (key == "Key") {
        if (!IsKeyName(value)) return fail("Key: неверное имя раздела реестра " + value);
        record.key = std::move(value);
      } else if (key == "Id") {
        if (!IsHex(value, kIdDigits)) return fail("Id: ожидается " + std::to_string(kIdDigits) + " шестнадцатеричных цифр");
        record.id = std::move(value);
      } else if (key == "Shortcut") {
        // An empty Shortcut is accepted and stored as empty.
        if (!value.empty()) {
          if (auto problem = AbsoluteProblem(value)) return fail("Shortcut: " + *problem);
        }
        record.shortcut = Slashes(std::move(value));
      } else if (key == "Owner") {
        if (value.empty() || value.size() > kMaxOwner) return fail("Owner: ожидается имя пользователя до 256 байт");
        record.owner = std::move(value);
      } else if (key == "Scope") {
        if (value != kScopeUser && value != kScopeMachine) return fail("Scope: ожидается user или machine, а не " + value);
        record.scope = value == kScopeMachine ? platform::Scope::kAllUsers : platform::Scope::kCurrentUser;
      } else {
        return fail("неизвестное имя " + key);
      }
    } else if (section == "CreatedParents") {
      if (auto problem = AbsoluteProblem(line)) return fail(*problem + ": " + line);
      parents.emplace_back(number, Slashes(std::move(line)));
    } else if (section == "Folders") {
      if (auto problem = RelativeProblem(line)) return fail("не путь внутри папки установки: " + *problem);
      record.folders.push_back(Slashes(std::move(line)));
    } else if (section == "Files") {
      // SHA-256, size, path: the path last, so that nothing in it is read as a field.
      const size_t first = line.find(' ');
      // For the line "<64 hex> 1234 Bin\my file.txt", first is 64 and second is 69, the size is
      // "1234", and the path keeps its spaces.
      const size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
      if (second == std::string::npos) return fail("ожидается SHA-256, размер и путь файла");
      InstalledFile file;
      file.sha256 = line.substr(0, first);
      const std::string_view size(line.data() + first + 1, second - first - 1);
      // from_chars takes no sign, and size_end must reach the end, so "12x", "-1" and an empty
      // size between two spaces are all refused.
      const auto [size_end, size_error] = std::from_chars(size.data(), size.data() + size.size(), file.size);
      if (!IsHex(file.sha256, 2 * platform::kSha256Size) || size.empty() || size_error != std::errc() ||
          size_end != size.data() + size.size()) {
        return fail("ожидается SHA-256, размер и путь файла");
      }
      file.path = line.substr(second + 1);
      if (auto problem = RelativeProblem(file.path)) return fail("не путь внутри папки установки: " + *problem);
      file.path = Slashes(std::move(file.path));
      record.files.push_back(std::move(file));
    } else {
      return fail("строка до первого раздела");
    }
  }
  // Reset so that the missing-key errors below carry no line number.
  number = 0;
  if (!have_format) return fail("нет Format в [Setup]");
  if (record.install_dir.empty()) return fail("нет Dir в [Setup]");
  if (record.key.empty() || record.id.empty()) return fail("нет Key или Id в [Setup]");
  for (auto& [line_number, parent] : parents) {
    // Only folders that hold Dir: an uninstaller never removes anything else.
    const std::optional<std::string> below = Below(parent, record.install_dir);
    number = line_number;
    // A non-empty part below is required, so a created parent equal to Dir itself is refused.
    if (!below || below->empty()) return fail("созданная папка " + parent + " не содержит " + record.install_dir);
    record.created_parents.push_back(std::move(parent));
  }
  return record;
}

}  // namespace

void InstallRecord::FolderCreated(const std::string& path) {
  const std::optional<std::string> relative = Below(install_dir, path);
  // Paths outside install_dir, install_dir itself and repeats in any letter case are ignored.
  if (relative && !relative->empty() && NoteOnce(folders, noted_folders, *relative, [](const std::string& f) { return f; })) {
    folders.push_back(*relative);
  }
}

void InstallRecord::FileWritten(const std::string& path) {
  const std::optional<std::string> relative = Below(install_dir, path);
  if (relative && !relative->empty() &&
      NoteOnce(files, noted_files, *relative, [](const InstalledFile& f) { return f.path; })) {
    // Size 0 and an empty checksum stay until MeasureInstalledFiles fills them in.
    files.push_back({*relative, 0, {}});
  }
}

std::string FormatInstallRecord(const InstallRecord& record) {
  std::string text = std::string("; ") + kProductCode + ": what the installation of " + kSuiteDisplayName +
                     " wrote, for " + kUninstallProgramName + "\r\n";
  text += "[Setup]\r\nFormat=" + std::to_string(kInstallRecordFormat) + "\r\nVersion=" + record.version +
          "\r\nDir=" + record.install_dir + "\r\nKey=" + record.key + "\r\nId=" + record.id +
          "\r\nShortcut=" + record.shortcut + "\r\n";
  // Scope is written only for the machine, and Owner only for a current-user record that has one,
  // matching how ParseBody reads a record without Scope.
  if (record.scope == platform::Scope::kAllUsers) text += std::string("Scope=") + kScopeMachine + "\r\n";
  if (record.scope == platform::Scope::kCurrentUser && !record.owner.empty()) text += "Owner=" + record.owner + "\r\n";
  const auto section = [&text](const char* name, const std::vector<std::string>& lines) {
    text += "[" + std::string(name) + "]\r\n";
    for (const std::string& line : lines) text += line + "\r\n";
  };
  section("CreatedParents", record.created_parents);
  section("Folders", record.folders);
  text += "[Files]\r\n; SHA-256, size in bytes, path\r\n";
  for (const InstalledFile& file : record.files) {
    text += file.sha256 + " " + std::to_string(file.size) + " " + file.path + "\r\n";
  }
  // The count and the hash cover every byte before the End= line. ParseInstallRecord takes exactly
  // those bytes as the body when the file is unchanged.
  return text + kClosingKey + std::to_string(LineCount(text)) + " " + HexOf(text) + "\r\n";
}

std::optional<InstallRecord> ParseInstallRecord(std::string_view text, std::string* error) {
  const auto fail = [&](const std::string& what) -> std::optional<InstallRecord> {
    if (error) *error = what;
    return std::nullopt;
  };
  // The checksum is taken after a UTF-8 BOM is removed, so a BOM added by an editor does not
  // invalidate the record.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::string_view closing = text;
  while (!closing.empty() && (closing.back() == '\n' || closing.back() == '\r')) closing.remove_suffix(1);
  const size_t cut = closing.rfind('\n');
  // For text without a '\n', the body is empty and the whole text is taken as the closing line.
  const std::string_view body = cut == std::string_view::npos ? std::string_view() : text.substr(0, cut + 1);
  closing.remove_prefix(cut == std::string_view::npos ? 0 : cut + 1);
  if (!closing.starts_with(kClosingKey)) {
    // A record of the format this program writes, cut short; or one written before records had a
    // format, which holds no checksums of the files.
    if (text.find("\nFormat=") != std::string_view::npos) return fail("нет строки окончания End=: запись оборвана");
    return fail("запись прежней программы установки: в ней нет контрольных сумм файлов");
  }
  closing.remove_prefix(std::string_view(kClosingKey).size());
  const size_t blank = closing.find(' ');
  size_t lines = 0;
  // from_chars reads the digits up to the space; lines_end must land exactly on it.
  const auto [lines_end, lines_error] = std::from_chars(closing.data(), closing.data() + closing.size(), lines);
  if (blank == std::string_view::npos || lines_error != std::errc() || lines_end != closing.data() + blank ||
      !IsHex(closing.substr(blank + 1), 2 * platform::kSha256Size)) {
    return fail("неверная строка окончания End=");
  }
  // The count is checked before the hash, to report a cut or lengthened record in plainer terms.
  if (lines != LineCount(body)) {
    return fail("в записи " + std::to_string(LineCount(body)) + " строк вместо " + std::to_string(lines) +
                " (строка окончания End=)");
  }
  if (HexOf(body) != closing.substr(blank + 1)) return fail("контрольная сумма записи не совпадает: запись изменена");
  return ParseBody(body, error);
}

namespace {

// The size and SHA-256 of one installed file, read in blocks of `block`.
void MeasureFile(const std::string& install_dir, InstalledFile& file, std::vector<uint8_t>& block) {
  const std::string path = install_dir + "\\" + file.path;
  platform::OpenOptions options;
  options.sequential_scan = true;
  platform::File opened = platform::File::Open(path, options);
  platform::Sha256 hash;
  if (!opened.valid() || !hash.valid()) messages::RaiseSysError(path);
  uint64_t size = 0;
  for (;;) {
    uint32_t done = 0;
    if (!opened.Read(block.data(), kHashBlock, &done)) messages::RaiseSysError(path);
    if (done == 0) break;
    hash.Update({block.data(), done});
    size += done;
  }
  const std::optional<platform::Sha256Digest> digest = hash.Finish();
  if (!digest) messages::RaiseSysError(path);
  file.size = size;
  file.sha256 = platform::DigestHex(*digest);
}

}  // namespace

void MeasureInstalledFiles(InstallRecord& record, unsigned threads) {
  std::vector<InstalledFile>& files = record.files;
  if (threads == 0) threads = DefaultDecodeThreads();
  // The thread count is capped by the number of files, so with no files no extra thread starts.
  threads = static_cast<unsigned>(std::min<size_t>(threads, files.size()));
  // Each file is measured by one thread and written by it alone. Once a file fails, the files after
  // it are passed over but those before it are still measured, so the failure reported is the first
  // in the record's order, as on one thread.
  std::atomic<size_t> next{0};
  std::atomic<size_t> first_failed{files.size()};
  std::vector<std::exception_ptr> errors(files.size());
  const auto work = [&] {
    std::vector<uint8_t> block(kHashBlock);
    for (size_t i = next++; i < files.size(); i = next++) {
      // Files after the earliest known failure are skipped; an index is taken only once, so i
      // never equals first_failed here.
      if (i > first_failed) continue;
      try {
        MeasureFile(record.install_dir, files[i], block);
      } catch (...) {
        errors[i] = std::current_exception();
        size_t seen = first_failed;
        // Lowers first_failed to i unless a smaller failed index is already stored; a spurious CAS
        // failure just retries with the reloaded value.
        while (i < seen && !first_failed.compare_exchange_weak(seen, i)) {
        }
      }
    }
  };
  {
    // The jthreads join at the end of this block, before the errors are examined.
    std::vector<std::jthread> workers;
    try {
      for (unsigned t = 1; t < threads; ++t) {
        workers.emplace_back([&work] {
          try {
            work();
          } catch (...) {
            // No memory for its block before it took a file: this thread's own work takes them all.
          }
        });
      }
    } catch (const std::system_error&) {
      // No more threads to be had: the ones there (and this one) measure every file.
    }
    // The calling thread works too, so with one thread no other is started.
    work();
  }
  // The first stored error in record order is the smallest failed index, the same failure one
  // thread would report.
  for (const std::exception_ptr& error : errors) {
    if (error) std::rethrow_exception(error);
  }
}

void WriteInstallRecord(const InstallRecord& record) {
  const std::string text = FormatInstallRecord(record);
  store::ReplaceFileContents(RecordPath(record.install_dir),
                             std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

RecordReading ReadInstallRecord(const std::string& install_dir) {
  RecordReading reading;
  const std::string path = RecordPath(install_dir);
  // Only a missing record file or path gives err_Missing; every other problem gives err_Refused
  // with the path in the text.
  const auto refuse = [&](ERecordRead status, const std::string& what) {
    reading.status = status;
    reading.problem = "Файл " + path + " - " + what;
    return reading;
  };
  // Nothing is read, and so nothing removed, through a link in the installation folder's place.
  if (const std::optional<uint32_t> folder = platform::Attributes(install_dir);
      folder && (*folder & platform::attr::kReparsePoint) != 0) {
    return refuse(ERecordRead::err_Refused, "папка " + install_dir + " - ссылка; удаление через ссылки не выполняется");
  }
  const std::optional<uint32_t> attributes = platform::Attributes(path);
  if (!attributes) {
    const uint32_t error = platform::LastError();
    const bool missing = error == platform::err::kFileNotFound || error == platform::err::kPathNotFound;
    return refuse(missing ? ERecordRead::err_Missing : ERecordRead::err_Refused, messages::SysErrorText(error));
  }
  if ((*attributes & (platform::attr::kReparsePoint | platform::attr::kDirectory)) != 0) {
    return refuse(ERecordRead::err_Refused, "не простой файл (ссылка или папка)");
  }
  platform::File file = platform::File::Open(path, platform::OpenOptions{});
  if (!file.valid()) return refuse(ERecordRead::err_Refused, messages::SysErrorText(platform::LastError()));
  const int64_t size = file.Size();
  // The size is checked before the buffer is allocated.
  if (size < 0 || size > static_cast<int64_t>(kMaxRecordSize)) return refuse(ERecordRead::err_Refused, "больше 16 Мб");
  std::string text(static_cast<size_t>(size), '\0');
  uint32_t got = 0;
  for (size_t done = 0; done < text.size(); done += got) {
    if (!file.Read(text.data() + done, static_cast<uint32_t>(text.size() - done), &got)) {
      return refuse(ERecordRead::err_Refused, messages::SysErrorText(platform::LastError()));
    }
    // A file that shrank while being read is cut to the bytes actually read.
    if (got == 0) {
      text.resize(done);
      break;
    }
  }
  std::string error;
  std::optional<InstallRecord> record = ParseInstallRecord(text, &error);
  if (!record) return refuse(ERecordRead::err_Refused, error);
  // The record's Dir must name the folder it was found in, letter case and separators aside, so a
  // record copied into another folder is refused.
  if (!SamePath(record->install_dir, install_dir)) {
    return refuse(ERecordRead::err_Refused, "записан для папки " + record->install_dir + ", а лежит в " + install_dir);
  }
  reading.status = ERecordRead::err_Read;
  reading.record = std::move(*record);
  return reading;
}

}  // namespace tlx::package
