/*
 * Serves tlxpack's list and verify commands. InspectDistribution reads a distribution through
 * package::CheckMedium into a MediumReport, and DistributionPrograms finds the programs in the
 * distribution's folder by their PE headers. The remaining functions turn these into the
 * human-readable text or the single JSON object each command prints. The JSON is built by hand:
 * Json quotes one string, JsonList joins items that are already JSON, and ProblemsJson and
 * WarningsJson build the lists that both JSON outputs share.
 */
#include "tools/tlxpack/inspect.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "platform/fs.h"
#include "tools/tlxpack/paths.h"
#include "tools/tlxpack/pe_image.h"
#include "tools/tlxpack/signing.h"
#include "tools/tlxpack/scratch_folder.h"

namespace tlx::tlxpack {

package::MediumReport InspectDistribution(const std::string& distribution) {
  // The scratch folder is a local, so it exists only for the CheckMedium call. The distribution's
  // path is made absolute first, and a default-constructed VolumeProgress is passed.
  ScratchFolder scratch;
  package::VolumeProgress no_bars;
  return package::CheckMedium(AbsolutePath(distribution), scratch.path(), no_bars);
}

namespace {

// A JSON string: quotes, backslashes and control characters escaped, UTF-8 as it is.
std::string Json(std::string_view text) {
  // Only characters that JSON requires to be escaped are changed; everything else is copied byte
  // by byte.
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would otherwise be
        // negative, pass this test and be escaped. With the cast, every byte from 0x80 up is
        // copied unchanged.
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

// Items are inserted as they are, so each must already be valid JSON. Two items A and B give [A,
// B]; no items give [].
std::string JsonList(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) out += (i == 0 ? "" : ", ") + items[i];
  return out + "]";
}

std::string ProblemsJson(const package::MediumReport& inspection) {
  std::vector<std::string> items;
  for (const package::MediumProblem& p : inspection.problems) {
    items.push_back("{\"where\": " + Json(p.where) + ", \"text\": " + Json(p.text) + "}");
  }
  return JsonList(items);
}

std::string WarningsJson(const std::vector<std::string>& warnings) {
  std::vector<std::string> items;
  for (const std::string& warning : warnings) items.push_back(Json(warning));
  return JsonList(items);
}

}  // namespace

// A folder that cannot be listed gives an empty list, as does one with no program in it. Skipped
// are folders, names IsProgramFileName rejects, files ReadPeImage cannot read, and DLLs.
std::vector<DistributionProgram> DistributionPrograms(const std::string& distribution) {
  std::vector<DistributionProgram> programs;
  if (const auto entries = platform::ListFolder(distribution, "*")) {
    for (const platform::FolderEntry& entry : *entries) {
      if ((entry.attributes & platform::attr::kDirectory) != 0 || !IsProgramFileName(entry.name)) continue;
      const std::optional<PeImage> image = ReadPeImage(JoinPath(distribution, entry.name));
      if (!image || image->dll()) continue;
      // An executable without a version resource keeps an empty version, which the text shows as
      // "no version resource" and the JSON as null.
      programs.push_back({entry.name, image->version ? VersionText(image->version->file_version) : ""});
    }
  }
  // Sorting by name makes the output independent of the order in which ListFolder returns entries.
  std::sort(programs.begin(), programs.end(),
            [](const DistributionProgram& a, const DistributionProgram& b) { return a.name < b.name; });
  return programs;
}

// The only warning is a missing setup program; one or more programs give no warning.
std::vector<std::string> DistributionWarnings(const std::vector<DistributionProgram>& programs) {
  if (programs.empty()) return {kNoSetupProgramWarning};
  return {};
}

std::string ListingText(const package::MediumReport& inspection, const std::vector<DistributionProgram>& programs) {
  std::string text = "setup program: ";
  if (programs.empty()) text += "none";
  // Several programs are joined by "; ", e.g. "setup program: A.exe, version 1.2; B.exe, no
  // version resource".
  for (size_t i = 0; i < programs.size(); ++i) {
    text += (i == 0 ? "" : "; ") + programs[i].name +
            (programs[i].version.empty() ? std::string(", no version resource") : ", version " + programs[i].version);
  }
  text += "\ngroup logical folder          name                             variant       size\n";
  for (const package::MediumFile& file : inspection.files) {
    char line[512];
    // The fixed widths keep the columns under the header. A longer folder or name is not cut but
    // pushes the rest of its line to the right, and a file with no variant shows "all".
    std::snprintf(line, sizeof line, "%5d %7u %-15s %-32s %7s %10llu\n", file.group, file.logical,
                  file.folder_path.c_str(), file.name.c_str(),
                  file.variant ? std::to_string(*file.variant).c_str() : "all",
                  static_cast<unsigned long long>(file.size));
    text += line;
  }
  return text;
}

std::string VerifyReport(const package::MediumReport& inspection, const std::string& distribution,
                         const std::vector<std::string>& warnings, size_t signature_problems) {
  std::string text;
  for (const package::MediumProblem& problem : inspection.problems) text += problem.text + "\n";
  for (const std::string& warning : warnings) text += "warning: " + warning + "\n";
  // The count adds signature_problems to the medium's problems, but only the medium's problems get
  // lines of their own above.
  const size_t problems = inspection.problems.size() + signature_problems;
  // There are three cases: no SHA256SUMS; SHA256SUMS covering only the volumes (digested_files 0);
  // or covering files beside Setup too, e.g. 3 gives "(kssum and SHA256SUMS, which covers 3 files
  // beside Setup)".
  std::string digests = " (kssum; no SHA256SUMS)";
  if (inspection.digests) {
    digests = inspection.digested_files != 0
                  ? " (kssum and SHA256SUMS, which covers " + std::to_string(inspection.digested_files) +
                        " files beside Setup)"
                  : " (kssum and SHA256SUMS of the volumes only)";
  }
  // For example: "DIST: 12 volumes (kssum; no SHA256SUMS), 40 files, 1 problem, 2 warnings". The
  // warnings part appears only when there are warnings.
  text += distribution + ": " + std::to_string(inspection.volumes) + " volumes" + digests + ", " +
          std::to_string(inspection.files.size()) + " files, " +
          (problems == 0 ? std::string("no problems")
                         : std::to_string(problems) + (problems == 1 ? " problem" : " problems"));
  if (!warnings.empty()) text += ", " + std::to_string(warnings.size()) + (warnings.size() == 1 ? " warning" : " warnings");
  return text + "\n";
}

std::string ListingJson(const package::MediumReport& inspection, const std::string& distribution,
                        const std::vector<DistributionProgram>& programs, const std::vector<std::string>& warnings) {
  std::vector<std::string> setup, files;
  for (const DistributionProgram& program : programs) {
    // An empty version becomes JSON null, and below a missing variant does too, where ListingText
    // prints "no version resource" and "all".
    setup.push_back("{\"name\": " + Json(program.name) + ", \"version\": " +
                    (program.version.empty() ? std::string("null") : Json(program.version)) + "}");
  }
  for (const package::MediumFile& file : inspection.files) {
    files.push_back("{\"group\": " + std::to_string(file.group) + ", \"logical\": " + std::to_string(file.logical) +
                    ", \"folder\": " + Json(file.folder_path) + ", \"name\": " + Json(file.name) +
                    ", \"variant\": " + (file.variant ? std::to_string(*file.variant) : std::string("null")) +
                    ", \"size\": " + std::to_string(file.size) + "}");
  }
  return "{\"distribution\": " + Json(distribution) + ",\n \"setup_programs\": " + JsonList(setup) +
         ",\n \"files\": " + JsonList(files) + ",\n \"problems\": " + ProblemsJson(inspection) +
         ",\n \"warnings\": " + WarningsJson(warnings) + "}\n";
}

std::string VerifyJson(const package::MediumReport& inspection, const std::string& distribution,
                       const std::vector<ProgramSignature>& signatures, const std::vector<std::string>& warnings) {
  std::vector<std::string> items;
  // holds starts true only when the medium has no problems, and stays true only while no signature
  // is bad(). Warnings never affect it.
  bool holds = inspection.problems.empty();
  for (const ProgramSignature& signature : signatures) {
    const SignatureCheck& check = signature.check;
    // Any state other than kSigned and kUnsigned is reported as "not a program".
    const char* state = check.state == ESignature::kSigned     ? "signed"
                        : check.state == ESignature::kUnsigned ? "unsigned"
                                                               : "not a program";
    items.push_back("{\"program\": " + Json(signature.name) + ", \"state\": \"" + state + "\", \"checked\": " +
                    (check.checked ? "true" : "false") + ", \"verifies\": " + (check.verifies ? "true" : "false") +
                    ", \"detail\": " + Json(check.detail) + "}");
    holds = holds && !signature.bad();
  }
  // These are the same three cases VerifyReport puts into words: none, volumes only, or the
  // distribution's files too.
  const char* sums = !inspection.digests ? "none" : inspection.digested_files != 0 ? "distribution" : "volumes";
  return "{\"distribution\": " + Json(distribution) + ",\n \"holds\": " + (holds ? "true" : "false") +
         ",\n \"volumes\": " + std::to_string(inspection.volumes) + ",\n \"files\": " +
         std::to_string(inspection.files.size()) + ",\n \"sha256sums\": \"" + sums + "\",\n \"signatures\": " +
         JsonList(items) + ",\n \"problems\": " + ProblemsJson(inspection) + ",\n \"warnings\": " +
         WarningsJson(warnings) + "}\n";
}

}  // namespace tlx::tlxpack
