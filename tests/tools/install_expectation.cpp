/*
 * Computes what an installed tree must contain and makes the inputs that tests install from.
 * ExpectedInstall starts from the payload's own files, read through TreeFiles, then applies the
 * alternatives and variant-only files from Rules, and finally adds the reference copies listed in
 * the package tables. Every key is an upper-cased relative path, so comparisons ignore case.
 * WriteMinimalPayload writes only the files that those reference copies are taken from.
 * WriteUncheckedDistribution packs a payload straight through the package writer, and
 * SwapKeepingTheChecksum damages a packed volume in a way the volume checksum does not detect.
 */
#include "tools/install_expectation.h"

#include <stdexcept>

#include "package/target/folder_tables.h"
#include "package/volumes/volume_blocks.h"
#include "package/volumes/volume_checksum.h"
#include "package/writer/distribution_writer.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "support/files.h"
#include "tools/mksample/sample_payload.h"
#include "tools/tlxpack/install_buffer.h"
#include "tools/tlxpack/payload.h"

namespace tlx::test {

namespace fs = std::filesystem;

namespace {
std::string Upper(const std::string& text) { return platform::UpperUtf8(text); }
}  // namespace

fs::path FsPath(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }
std::string Utf8(const fs::path& path) {
  const std::u8string text = path.generic_u8string();
  return std::string(text.begin(), text.end());
}
// Drops the first character of a table entry and puts "/" in its place: "\\Rus" becomes "/Rus".
// The entry must not be empty, because substr(1) throws on an empty view.
std::string Part(std::string_view entry) { return "/" + std::string(entry.substr(1)); }

std::map<std::string, std::string> TreeFiles(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(FsPath(root))) {
    if (entry.is_regular_file()) {
      // Only regular files are counted, so empty folders add nothing; each key is the upper-cased
      // relative path with "/" between parts.
      files[Upper(Utf8(fs::relative(entry.path(), FsPath(root))))] = ReadNativeFile(Utf8(entry.path()));
    }
  }
  return files;
}

std::map<std::string, std::string> ExpectedInstall(const std::string& payload, int variant, const Rules& rules) {
  std::map<std::string, std::string> expected;
  std::set<std::string> sources;
  // Both sources of every alternative are recorded so they can be left out below, and the target
  // takes the bytes of pair[variant]; for the sample rules, variant 0 makes Doc/readme.txt hold
  // Doc/readme.two.txt.
  for (const auto& [target, pair] : rules.alternatives) {
    sources.insert(Upper(pair[0]));
    sources.insert(Upper(pair[1]));
    expected[Upper(target)] = ReadNativeFile(payload + "/" + pair[variant]);
  }
  std::set<std::string> variant_one;
  for (const std::string& path : rules.variant_one) variant_one.insert(Upper(path));
  for (const auto& [path, bytes] : TreeFiles(payload)) {
    const bool lpd = path.find("/LPD/") != std::string::npos;
    // The description file and the alternatives' sources are never installed at their own paths.
    // In variant 0, files under an LPD folder and the variant-one files are left out as well.
    // Sources are compared upper-cased because TreeFiles' keys are upper-cased.
    if (path == "TLXPACK.TOML" || sources.contains(path) || (variant == 0 && (lpd || variant_one.contains(path)))) {
      continue;
    }
    expected[path] = bytes;
  }
  for (size_t lang = 0; lang < package::kLanguageFolders.size(); ++lang) {
    const std::string root = Upper(std::string(package::kLanguageFolders[lang].substr(1)));
    const auto& copies = package::kReferenceCopies[lang];
    for (std::string_view db : copies.databases) {
      // Each reference copy takes the bytes of its source as they already stand in expected, so
      // the copy follows any alternative applied to that source; at() throws when the payload
      // lacks the source.
      expected[root + "/ETALON" + Upper(Part(db))] = expected.at(root + "/LBN" + Upper(Part(db)));
    }
    expected[root + "/ETALON" + Upper(Part(copies.user_file))] =
        expected.at(root + "/USERNSI" + Upper(Part(copies.user_file)));
  }
  for (std::string_view cfg : package::kReferenceConfigFiles) {
    // The configuration reference copies are added only under RUS, and they are taken from the CFG
    // folder.
    expected["RUS/ETALON" + Upper(Part(cfg))] = expected.at("CFG" + Upper(Part(cfg)));
  }
  return expected;
}

void WriteMinimalPayload(const std::string& payload) {
  for (std::string_view cfg : package::kReferenceConfigFiles) {
    // Cfg.tlx has to be the sample's real configuration, because the settings step reads it; its
    // folder is created first for the mksample writer. The other configuration files only need
    // some bytes.
    if (cfg == "\\cfg.tlx") {
      fs::create_directories(FsPath(payload + "/Cfg"));
      mksample::WriteConfiguration(payload + "/Cfg/Cfg.tlx");
    } else {
      WriteNativeFile(payload + "/Cfg" + Part(cfg), "config " + Part(cfg));
    }
  }
  for (size_t lang = 0; lang < package::kLanguageFolders.size(); ++lang) {
    const std::string root = payload + Part(package::kLanguageFolders[lang]);
    for (std::string_view db : package::kReferenceCopies[lang].databases) {
      WriteNativeFile(root + "/LBN" + Part(db), "database " + Part(db));
    }
    fs::create_directories(FsPath(root + "/UserNsi"));
    // The last argument is true only for the Russian language folder.
    mksample::WriteUserFile(root + "/UserNsi" + Part(package::kReferenceCopies[lang].user_file),
                            lang == package::kRussianLanguage);
  }
}

void WriteUncheckedDistribution(const std::string& payload, const std::string& dist) {
  const tlxpack::PayloadPlan plan = tlxpack::ReadPayload(payload);
  const std::string setup = dist + "/Setup";
  if (!platform::CreateFolderTree(setup)) throw std::runtime_error(setup + ": cannot be created");
  const std::string work = dist + "/work.tmp";
  package::DistributionWriter writer(setup, work);
  // The result of each AddGroup call becomes the starting number passed for the next group, so
  // volume numbering continues across groups, beginning at 1.
  int32_t next = 1;
  for (int group = 0; group < package::kVolumeGroups; ++group) {
    const std::string buffer = dist + "/group.buf";
    // Every group's buffer is built in the same scratch file, turned into volume images and then
    // deleted before the next group reuses that name.
    tlxpack::BuildInstallBuffer(buffer, group, plan.groups[group], {});
    next = writer.AddGroup(group, next, package::VolumeImages(package::ReadWholeFile(buffer), 4));
    platform::DeleteFile(buffer);
  }
  writer.Finish();
  platform::DeleteFile(work);
  package::WriteWholeFile(dist + "/TlxSetup_5_320.cfg", std::string("\x00\x00\x10\x00\x00\x00\x00\x00", 8));
}

void SwapKeepingTheChecksum(const std::string& native) {
  std::string bytes = ReadNativeFile(native);
  // The search starts at byte 100 and moves on until two bytes 56 apart differ, since swapping
  // equal bytes would change nothing; bytes.at throws if no such pair is found before the end.
  size_t at = 100;
  while (bytes.at(at) == bytes.at(at + 56)) ++at;
  uint32_t lo = 0, hi = 0, lo2 = 0, hi2 = 0;
  package::VolumeChecksum(bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()), &lo, &hi);
  std::swap(bytes[at], bytes[at + 56]);
  package::VolumeChecksum(bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()), &lo2, &hi2);
  // Throws rather than writing out a volume that the checksum would already reject.
  if (lo != lo2 || hi != hi2) throw std::logic_error("the swap changed the volume checksum");
  WriteNativeFile(native, bytes);
}

Rules SampleRules() {
  Rules rules;
  rules.alternatives["Doc/readme.txt"] = {"Doc/readme.two.txt", "Doc/readme.three.txt"};
  rules.variant_one.insert("Doc/components3.txt");
  return rules;
}

}  // namespace tlx::test
