/*
 * Checks and builds the lines of an install manifest. ParseManifestLine reads two two-digit
 * numbers, splits an optional variant tag off at the first blank, and checks the remaining name
 * with InstallNameProblem. FormatManifestLine builds the text from a ManifestLine and parses it
 * again with the same group, so any text it returns is text the parser accepts. ManifestTargetPath
 * joins the install directory with the group's language and folder strings from FoldersOfGroup.
 */
#include "package/buffer/manifest_line.h"

#include <array>
#include <charconv>

#include "messages/zerror.h"
#include "package/target/folder_tables.h"
#include "platform/text.h"

namespace tlx::package {

namespace {

// Device names Windows opens whatever folder or extension they are given with.
constexpr std::array<std::string_view, 6> kDeviceNames = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};

// Compares the part before the first dot, upper-cased, with the device names. For example
// "con.txt" becomes "CON" and matches, "lpt3.log" becomes "LPT3" with port "3" and matches, and
// "COM10" leaves "10" and does not match. The name must not be empty, because front() is read
// first.
bool IsDeviceName(std::string_view name) {
  // Every device name starts with one of these letters: most names are settled without upper-casing.
  if (std::string_view("CPANLcpanl").find(name.front()) == std::string_view::npos) return false;
  const std::string base = platform::UpperUtf8(name.substr(0, name.find('.')));
  for (std::string_view device : kDeviceNames) {
    if (base == device) return true;
  }
  if (!base.starts_with("COM") && !base.starts_with("LPT")) return false;
  // Windows counts the Latin-1 superscripts one, two and three as digits of a port number.
  const std::string_view number = std::string_view(base).substr(3);
  // The superscripts are compared as whole UTF-8 strings. A bare "COM" leaves an empty number and
  // is not a device.
  return (number.size() == 1 && number[0] >= '1' && number[0] <= '9') || number == "\u00B9" ||
         number == "\u00B2" || number == "\u00B3";
}

size_t CharacterCount(std::string_view utf8) {
  size_t count = 0;
  // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so a two-byte letter
  // counts once.
  for (char c : utf8) count += (static_cast<uint8_t>(c) & 0xC0) != 0x80;
  return count;
}

// A view shorter than two bytes is refused here: "07" gives 7, while "7" and "7a" fail.
bool TwoDigits(std::string_view text, uint32_t* value) {
  if (text.size() != 2 || text[0] < '0' || text[0] > '9' || text[1] < '0' || text[1] > '9') return false;
  *value = static_cast<uint32_t>((text[0] - '0') * 10 + (text[1] - '0'));
  return true;
}

std::optional<ManifestLine> Refuse(std::string* problem, std::string text) {
  *problem = std::move(text);
  return std::nullopt;
}

}  // namespace

// Every byte at or below 0x20 is cut. Bytes of multibyte UTF-8 characters are at least 0x80, so
// they stay.
std::string_view TrimLine(std::string_view text) {
  while (!text.empty() && static_cast<uint8_t>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<uint8_t>(text.back()) <= ' ') text.remove_suffix(1);
  return text;
}

std::optional<std::string> InstallNameProblem(std::string_view name) {
  // Empty is tested first because the later checks read name.back() and IsDeviceName reads
  // name.front().
  if (name.empty()) return "пустое имя файла";
  if (!platform::IsValidUtf8(name)) return "имя файла не в кодировке текста";
  // The limit is in characters, not bytes: 255 two-byte letters (510 bytes) pass.
  if (CharacterCount(name) > kMaxInstallName) return "имя файла длиннее 255 символов";
  for (char c : name) {
    const uint8_t byte = static_cast<uint8_t>(c);
    if (c == '\\' || c == '/' || c == ':') return "имя файла содержит путь";
    if (byte < ' ' || byte == 0x7F) return "имя файла содержит управляющий символ";
    if (c == '<' || c == '>' || c == '"' || c == '|' || c == '?' || c == '*') return "имя файла содержит недопустимый символ";
  }
  if (name == "." || name == "..") return "имя файла - ссылка на папку";
  if (name.back() == '.' || name.back() == ' ') return "имя файла кончается точкой или пробелом";
  if (IsDeviceName(name)) return "имя файла - имя устройства";
  return std::nullopt;
}

std::optional<ManifestLine> ParseManifestLine(std::string_view line, int group, std::string* problem) {
  ManifestLine parsed;
  // If the line is shorter than two bytes it fails here, before substr(2, 2) is reached.
  if (!TwoDigits(line.substr(0, 2), &parsed.logical)) return Refuse(problem, "неверный номер логического файла");
  if (parsed.logical == 0) return Refuse(problem, "номер логического файла 0");
  if (!TwoDigits(line.substr(2, 2), &parsed.folder)) return Refuse(problem, "неверный номер папки");
  const GroupFolders folders = FoldersOfGroup(group);
  // Folder numbers start at 1. With a five-folder table, "0106a.txt" is refused.
  if (parsed.folder == 0 || parsed.folder > folders.count) return Refuse(problem, "номер папки вне таблицы");
  std::string_view rest = line.size() > 4 ? line.substr(4) : std::string_view();
  // The first blank ends the name, and all that follows it must be one integer. "0102a 5" gives
  // name "a" and variant 5, "0102a -3" gives variant -3, while "0102my file.txt" and "0102a  5"
  // are refused as bad tags.
  const size_t blank = rest.find(' ');
  if (blank != std::string_view::npos) {
    const std::string_view tag = rest.substr(blank + 1);
    int32_t variant = 0;
    const auto [end, error] = std::from_chars(tag.data(), tag.data() + tag.size(), variant);
    if (tag.empty() || error != std::errc() || end != tag.data() + tag.size()) {
      return Refuse(problem, "неверный признак варианта");
    }
    parsed.variant = variant;
    rest = rest.substr(0, blank);
  }
  if (auto name_problem = InstallNameProblem(rest)) return Refuse(problem, *name_problem);
  parsed.name = std::string(rest);
  return parsed;
}

// two() keeps only the last two digits (123 becomes "23"), so the parse alone could not catch
// numbers above 99; the explicit check before it does.
std::string FormatManifestLine(const ManifestLine& line, int group) {
  auto two = [](uint32_t n) { return std::string{static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)}; };
  std::string text = two(line.logical) + two(line.folder) + line.name;
  if (line.variant) text += " " + std::to_string(*line.variant);
  std::string problem;
  if (line.logical > kMaxManifestNumber || line.folder > kMaxManifestNumber ||
      !ParseManifestLine(text, group, &problem)) {
    // When a number is above 99 the parse is skipped, so the reason is still empty and is set
    // here.
    if (problem.empty()) problem = "номер больше 99";
    messages::RaiseMsg("Файл " + line.name + " не может быть установлен: " + problem, messages::kMsgFinalText);
  }
  return text;
}

std::string ManifestTargetPath(const std::string& install_dir, int group, const ManifestLine& line) {
  const GroupFolders folders = FoldersOfGroup(group);
  // folder - 1 maps the 1-based folder number to the table index. The line is expected to have
  // been parsed for the same group.
  return install_dir + std::string(folders.language) + std::string(folders.folders[line.folder - 1]) + "\\" +
         line.name;
}

}  // namespace tlx::package
