#include "tools/tlxpack/paths.h"
#include "tools/tlxpack/build.h"

#include <algorithm>
#include <ctime>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "package/install/reference_sources.h"
#include "package/target/folder_tables.h"
#include "package/writer/distribution_writer.h"
#include "package/volumes/sha256_sums.h"
#include "package/volumes/volume_blocks.h"
#include "package/volumes/volume_set.h"
#include "platform/file.h"
#include "platform/error.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "tools/tlxpack/error_text.h"
#include "tools/tlxpack/buffer_gate.h"
#include "tools/tlxpack/install_buffer.h"
#include "tools/tlxpack/measure.h"
#include "tools/tlxpack/payload.h"
#include "tools/tlxpack/pe_image.h"
#include "tools/tlxpack/progress.h"
#include "tools/tlxpack/scratch_folder.h"
#include "tools/tlxpack/signature_info.h"
#include "tools/tlxpack/signing.h"
#include "tools/tlxpack/volume_writer.h"

namespace tlx::tlxpack {

namespace {

// Removes the volumes and checksum lists an earlier build left in `setup_folder`.
void RemoveOldVolumes(const std::string& setup_folder) {
  auto entries = platform::ListFolder(setup_folder, std::string(package::kVolumePrefix) + "*");
  if (entries) {
    for (const platform::FolderEntry& entry : *entries) {
      if ((entry.attributes & platform::attr::kDirectory) == 0) platform::DeleteFile(JoinPath(setup_folder, entry.name));
    }
  }
  for (const char* name : {package::kChecksumTableName, package::kSha256SumsName}) {
    const std::string list = JoinPath(setup_folder, name);
    if (platform::FileExists(list) && !platform::DeleteFile(list)) throw std::runtime_error(list + ": cannot be replaced");
  }
}

// Signs every program of the payload into the working folder and takes the signed copy as its source.
// `signed_without_timestamp` counts the signatures made without a time stamp.
void SignPayloadPrograms(PayloadPlan& plan, const SigningOptions& signing, const ScratchFolder& scratch, int64_t now,
                         size_t* signed_without_timestamp) {
  int count = 0;
  for (auto& units : plan.groups) {
    for (InstallUnit& unit : units) {
      for (PayloadFile& file : unit.files) {
        if (!IsProgramFileName(file.name) || SignatureOf(file.source) == ESignature::kNotProgram) continue;
        const std::string signed_copy = scratch.Path("signed-" + std::to_string(++count) + "-" + file.name);
        if (!SignProgram(signing, file.source, signed_copy, now).timestamped) ++*signed_without_timestamp;
        platform::File copy = platform::File::Open(signed_copy, {});
        const int64_t size = copy.valid() ? copy.Size() : -1;
        if (size < 0) throw std::runtime_error(signed_copy + ": the signed program cannot be read");
        plan.byte_count = plan.byte_count - file.size + static_cast<uint64_t>(size);
        file.source = signed_copy;
        file.size = static_cast<uint64_t>(size);
      }
    }
  }
}

// The files of the payload at the place of `source` in the installed tree (one per variant for an
// alternative).
std::vector<const PayloadFile*> SourcesOf(const PayloadPlan& plan, const package::ReferenceSource& source) {
  std::vector<const PayloadFile*> files;
  const std::string wanted = platform::UpperUtf8(source.name);
  for (const InstallUnit& unit : plan.groups[source.group]) {
    if (unit.files.empty() || unit.files[0].folder != source.folder || platform::UpperUtf8(unit.files[0].name) != wanted) {
      continue;
    }
    for (const PayloadFile& file : unit.files) {
      const bool seen = std::any_of(files.begin(), files.end(), [&](const PayloadFile* f) { return f->source == file.source; });
      if (!seen) files.push_back(&file);
    }
  }
  return files;
}

// The payload's user reference-data files and suite configuration read as the settings step reads
// them, with the installer's own functions; one line per file it would fail on.
std::vector<std::string> SettingsSourceProblems(const PayloadPlan& plan, const std::string& work_folder) {
  std::vector<std::string> problems;
  for (const package::ReferenceSource& source : package::ReferenceSources()) {
    if (source.use == package::ReferenceSource::Use::kCopied) continue;
    for (const PayloadFile* file : SourcesOf(plan, source)) {
      const std::string problem = package::ReferenceSourceProblem(source.use, file->source, work_folder);
      if (!problem.empty()) problems.push_back(file->source + ": the settings step of the installation cannot take it: " + problem);
    }
  }
  return problems;
}

// An installation's error text with the payload file it concerns named in front: the first file of
// the plan whose installed path (or reference copy) the text names.
std::string NamingPayloadFile(const std::string& text, const PayloadPlan& plan) {
  const std::string upper = platform::UpperUtf8(text);
  auto names = [&](const std::string& installed) {
    const std::string wanted = platform::UpperUtf8(installed);
    for (size_t at = upper.find(wanted); at != std::string::npos; at = upper.find(wanted, at + 1)) {
      const size_t end = at + wanted.size();
      if (end == upper.size() || std::string_view(" \"']:,;").find(upper[end]) != std::string_view::npos) return true;
    }
    return false;
  };
  for (int group = 0; group < package::kVolumeGroups; ++group) {
    const package::GroupFolders folders = package::FoldersOfGroup(group);
    for (const InstallUnit& unit : plan.groups[group]) {
      for (const PayloadFile& file : unit.files) {
        const std::string folder = std::string(folders.language) + std::string(folders.folders[file.folder - 1]);
        const std::string etalon = std::string(folders.language) +
                                   std::string(package::kLanguageSubfolders[package::kReferenceFolder - 1]);
        if (names(folder + "\\" + file.name) || (group != 0 && names(etalon + "\\" + file.name))) {
          return file.source + ": " + text;
        }
      }
    }
  }
  return text;
}

// The SHA256SUMS text, every name as seen from the distribution's folder: the files there (the
// setup program, its configuration file), then `kssum` and every volume in number order below
// "Setup/", so that `sha256sum -c Setup/SHA256SUMS` run in the distribution's folder checks them all.
std::string Sha256SumsText(const std::vector<std::pair<std::string, std::string>>& root_files,
                           const VolumeLayout& layout, const std::vector<PackedVolume>& packed, const std::string& table) {
  std::vector<package::Sha256Entry> entries;
  for (const auto& [name, path] : root_files) entries.push_back({name, package::FileSha256(path)});
  const std::optional<platform::Sha256Digest> table_digest =
      platform::Sha256Of({reinterpret_cast<const uint8_t*>(table.data()), table.size()});
  if (!table_digest) throw std::runtime_error("this system offers no SHA-256");
  const std::string setup = package::kSetupFolderInList;
  entries.push_back({setup + package::kChecksumTableName, *table_digest});
  for (size_t i = 0; i < layout.volumes.size(); ++i) {
    entries.push_back({setup + package::VolumeName(layout.volumes[i].number), packed[i].sha256});
  }
  return package::FormatSha256Sums(entries);
}

// The new distribution is written into a folder of its own inside the destination, measured there,
// and moved into place only then: a build that fails leaves the destination as it was (a
// destination it had to make is removed again).
class StagedDistribution {
 public:
  explicit StagedDistribution(const std::string& destination) : destination_(destination) {
    made_destination_ = !platform::FolderExists(destination);
    if (!platform::CreateFolderTree(destination)) throw std::runtime_error(destination + ": cannot be created");
    stage_.emplace(destination, ".tlxpack-new-");
    if (!platform::CreateFolder(stage_->Path(kSetupFolderName))) {
      throw std::runtime_error(stage_->Path(kSetupFolderName) + ": cannot be created");
    }
  }
  ~StagedDistribution() {
    stage_.reset();
    if (made_destination_ && !committed_) platform::RemoveFolder(destination_);
  }
  StagedDistribution(const StagedDistribution&) = delete;
  StagedDistribution& operator=(const StagedDistribution&) = delete;

  // The stage's folder; only before Commit.
  const std::string& path() const { return stage_->path(); }

  // Moves the staged files (names relative to the distribution's folder, "Setup/..." for those of
  // Setup) into the destination, after the old volumes and lists of its Setup folder are removed.
  void Commit(const std::vector<std::string>& files) {
    const std::string setup_folder = JoinPath(destination_, kSetupFolderName);
    if (!platform::CreateFolderTree(setup_folder)) throw std::runtime_error(setup_folder + ": cannot be created");
    RemoveOldVolumes(setup_folder);
    for (const std::string& file : files) {
      const std::string target = JoinPath(destination_, file);
      if (!platform::MoveFile(JoinPath(path(), file), target, true)) {
        throw std::runtime_error(target + ": cannot be written (" + platform::SystemMessage(platform::LastError()) + ")");
      }
    }
    committed_ = true;
    stage_.reset();  // the emptied stage goes before anything reads the distribution's folder
  }

 private:
  std::string destination_;
  bool made_destination_ = false;
  bool committed_ = false;
  std::optional<ScratchFolder> stage_;
};

// True when `path` lies in `folder` or below it (both absolute; letter case ignored, "\\" as "/").
bool Inside(const std::string& path, const std::string& folder) {
  std::string p = platform::UpperUtf8(path), f = platform::UpperUtf8(folder);
  std::replace(p.begin(), p.end(), '\\', '/');
  std::replace(f.begin(), f.end(), '\\', '/');
  while (!f.empty() && f.back() == '/') f.pop_back();
  return p.size() > f.size() && p.compare(0, f.size(), f) == 0 && p[f.size()] == '/';
}

// What stands against the media asked for, before anything is written.
std::vector<std::string> MediaProblems(const BuildOptions& options, const std::string& destination) {
  std::vector<std::string> problems;
  for (const std::string* medium : {&options.iso, &options.zip}) {
    if (!medium->empty() && Inside(AbsolutePath(*medium), destination)) {
      problems.push_back(*medium + ": a medium of the distribution cannot lie inside it (" + destination + ")");
    }
  }
  if (!options.iso.empty()) {
    if (const std::string why = IsoLabelProblem(options.iso_label); !why.empty()) {
      problems.push_back("--iso-label \"" + options.iso_label + "\": " + why);
    }
  }
  if (options.winget) {
    if (options.zip.empty()) problems.push_back("--winget-manifest needs --zip: winget installs the distribution from the archive");
    if (options.setup_program.empty()) problems.push_back("--winget-manifest needs --setup: winget starts the setup program");
    if (const std::string why = WingetManifestProblem(*options.winget); !why.empty()) problems.push_back(why);
  }
  return problems;
}

constexpr char kNoSetupProgram[] =
    "no setup program given (--setup): the distribution holds no program to start the installation with";

[[noreturn]] void ThrowProblems(const std::vector<std::string>& problems) {
  std::string text;
  for (const std::string& problem : problems) text += (text.empty() ? "" : "\n") + problem;
  throw std::runtime_error(text);
}

}  // namespace

uint64_t ParseSize(const std::string& text) {
  if (text.empty()) return 0;
  uint64_t value = 0;
  size_t i = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (value > (uint64_t{1} << 40)) return 0;
    value = value * 10 + static_cast<uint64_t>(text[i] - '0');
  }
  if (i == 0) return 0;
  const std::string unit = text.substr(i);
  if (unit.empty()) return value;
  if (unit == "K" || unit == "k") return value << 10;
  if (unit == "M" || unit == "m") return value << 20;
  if (unit == "G" || unit == "g") return value << 30;
  return 0;
}

BuildResult BuildDistribution(const BuildOptions& options) {
  BuildProgress progress(options.progress);
  progress.SetStage("reading the payload");
  const std::string destination = AbsolutePath(options.destination);
  PayloadPlan plan = ReadPayload(options.payload);

  // Every fault of the payload and of the files named beside it is found, and all of them are
  // refused together, before the first byte goes into the distribution.
  std::vector<std::string> problems = std::move(plan.problems);
  auto check = [&](const std::function<void()>& step) {
    try {
      step();
    } catch (const std::runtime_error& error) {
      problems.push_back(error.what());
    }
  };
  // A group too large for its buffer is refused by the sizes alone, before any file is read.
  for (int group = 0; group < package::kVolumeGroups; ++group) check([&] { CheckInstallBufferRoom(group, plan.groups[group]); });
  if (!options.setup_program.empty()) {
    check([&] {
      RequireRegularFile(options.setup_program, "the setup program");
      if (const std::string why = SetupProgramProblem(options.setup_program); !why.empty()) {
        throw std::runtime_error(options.setup_program + ": the setup program is " + why);
      }
    });
  }
  const int64_t now = static_cast<int64_t>(std::time(nullptr));
  if (const std::string why = SigningOptionsProblem(options.signing); !why.empty()) problems.push_back(why);
  for (const auto& [file, role] : SigningFiles(options.signing)) check([&] { RequireRegularFile(file, role); });
  if (!options.signing.certificate.empty() && platform::KindOf(options.signing.certificate) == platform::FileKind::kRegular) {
    // A certificate given as a file is looked at before anything is signed with it.
    const std::vector<CertificateDates> certificates = ReadCertificateFile(options.signing.certificate);
    if (certificates.empty()) {
      problems.push_back(options.signing.certificate + ": holds no certificate that can be read (PEM or DER)");
    } else if (const std::string why = CertificateDatesProblem(certificates, now); !why.empty()) {
      problems.push_back(options.signing.certificate + ": " + why);
    }
  }
  for (std::string& problem : MediaProblems(options, destination)) problems.push_back(std::move(problem));
  ScratchFolder scratch;
  for (std::string& problem : SettingsSourceProblems(plan, scratch.path())) problems.push_back(std::move(problem));
  if (!problems.empty()) ThrowProblems(problems);

  // Programs are signed in the working folder first, so a refused certificate writes nothing.
  // Every signature made is held against its certificates' dates before the next is made: an
  // expired or not yet valid certificate ends the build at the first program.
  // The media's date: the newest of the payload's files and the setup program, before signing.
  std::vector<std::string> inputs;
  if (!options.setup_program.empty()) inputs.push_back(options.setup_program);
  for (const auto& units : plan.groups) {
    for (const InstallUnit& unit : units) {
      for (const PayloadFile& file : unit.files) inputs.push_back(file.source);
    }
  }
  const int64_t media_date = options.iso.empty() && options.zip.empty() ? 0 : MediaDate(inputs);
  std::string setup_source = options.setup_program;
  size_t signed_without_timestamp = 0;
  if (options.signing.enabled()) {
    progress.SetStage("signing");
    SignPayloadPrograms(plan, options.signing, scratch, now, &signed_without_timestamp);
    if (!setup_source.empty()) {
      setup_source = scratch.Path("signed-setup-" + FileNameOf(options.setup_program));
      if (!SignProgram(options.signing, options.setup_program, setup_source, now).timestamped) ++signed_without_timestamp;
    }
  }
  // Each group's buffer is planned from the sizes first, so that its volumes are packed while it is
  // written: a packer follows the writer through the buffer.
  std::array<std::string, package::kVolumeGroups> buffers;
  std::array<package::InstallBufferPlan, package::kVolumeGroups> plans;
  std::array<uint64_t, package::kVolumeGroups> sizes{};
  for (int group = 0; group < package::kVolumeGroups; ++group) {
    buffers[group] = scratch.Path("group" + std::to_string(group) + ".buf");
    plans[group] = PlanInstallBuffer(group, plan.groups[group]);
    sizes[group] = plans[group].size;
    if (sizes[group] > kMaxInstallBufferSize) {
      throw std::runtime_error(options.payload + ": the files of group " + std::to_string(group) +
                               " do not fit one install buffer (at most 2 GiB)");
    }
  }
  const uint32_t blocks_per_volume =
      static_cast<uint32_t>(std::clamp<uint64_t>(options.volume_size / package::kVolumeBlockSize, 1, 1u << 16));
  VolumeLayout volumes;
  try {
    volumes = LayOutVolumes(sizes, blocks_per_volume);
  } catch (const std::invalid_argument& error) {
    throw std::runtime_error(options.payload + ": " + error.what());
  }
  progress.SetTotals(plan.file_count, volumes.volumes.size(), plan.byte_count);
  progress.SetPackTotal(sizes[0] + sizes[1] + sizes[2]);

  StagedDistribution stage(destination);
  const std::string setup_folder = JoinPath(stage.path(), kSetupFolderName);
  std::vector<std::string> files;  // relative to the distribution's folder
  progress.SetStage("packing");
  const unsigned jobs = options.jobs != 0 ? options.jobs : std::max(1u, std::thread::hardware_concurrency());
  BufferGate gate;
  std::exception_ptr writing_error;
  std::thread writer([&] {
    try {
      for (int group = 0; group < package::kVolumeGroups; ++group) {
        BuildInstallBuffer(
            buffers[group], group, plan.groups[group], [&](uint64_t bytes) { progress.FileDone(bytes); },
            &plans[group], [&gate, group](uint64_t written) { gate.Advance(group, written); });
      }
    } catch (...) {
      writing_error = std::current_exception();
      gate.Fail();
    }
  });
  std::vector<PackedVolume> packed;
  std::exception_ptr packing_error;
  try {
    packed = PackVolumes(volumes, buffers, JoinPath(setup_folder, ""), jobs, progress,
                         options.pack_piece != 0 ? options.pack_piece : kDefaultPackPiece, &gate);
  } catch (...) {
    packing_error = std::current_exception();
  }
  writer.join();
  // A packer stopped by the writer's failure says less than the writer.
  if (writing_error) std::rethrow_exception(writing_error);
  if (packing_error) std::rethrow_exception(packing_error);
  std::vector<std::pair<std::string, std::string>> root_files;  // name, staged path
  if (!options.setup_program.empty()) {
    const std::string name = FileNameOf(options.setup_program);
    const std::string target = JoinPath(stage.path(), name);
    if (!platform::CopyFile(setup_source, target, false)) {
      throw std::runtime_error(options.setup_program + ": cannot be copied to " + target);
    }
    root_files.emplace_back(name, target);
  }
  const std::string table = ChecksumTable(volumes, packed);
  package::WriteWholeFile(JoinPath(setup_folder, package::kChecksumTableName), table);

  progress.SetStage("measuring both variants' installations");
  BuildResult result;
  result.files = plan.file_count;
  result.volumes = volumes.volumes.size();
  result.payload_bytes = plan.byte_count;
  result.packed_bytes = progress.PackedBytes();
  try {
    result.required_space = MeasureRequiredSpace(stage.path(), scratch.path(), jobs, options.measuring_program);
  } catch (const std::exception& error) {
    throw std::runtime_error(NamingPayloadFile(ErrorText(error), plan));
  }
  uint8_t space[8];
  for (int b = 0; b < 8; ++b) space[b] = static_cast<uint8_t>(result.required_space >> (8 * b));
  const std::string config = JoinPath(stage.path(), kSetupConfigName);
  package::WriteWholeFile(config, std::string_view(reinterpret_cast<const char*>(space), sizeof space));
  root_files.emplace_back(kSetupConfigName, config);
  package::WriteWholeFile(JoinPath(setup_folder, package::kSha256SumsName),
                          Sha256SumsText(root_files, volumes, packed, table));

  for (const auto& [name, path] : root_files) files.push_back(name);
  const std::string setup_prefix = std::string(kSetupFolderName) + "/";
  files.push_back(setup_prefix + package::kChecksumTableName);
  for (const VolumePlan& volume : volumes.volumes) files.push_back(setup_prefix + package::VolumeName(volume.number));
  files.push_back(setup_prefix + package::kSha256SumsName);
  stage.Commit(files);
  if (!options.iso.empty()) {
    progress.SetStage("writing the ISO image");
    WriteIsoImage(destination, AbsolutePath(options.iso), options.iso_label, media_date);
  }
  if (!options.zip.empty()) {
    progress.SetStage("writing the ZIP archive");
    WriteZipArchive(destination, AbsolutePath(options.zip), media_date);
  }
  if (options.winget) {
    const std::optional<PeImage> setup = ReadPeImage(setup_source);
    const std::string architecture = setup && setup->machine == kMachineI386 ? "x86" : "x64";
    WriteWingetManifest(*options.winget, AbsolutePath(options.zip), FileNameOf(options.setup_program), architecture);
  }
  if (options.setup_program.empty()) result.warnings.push_back(kNoSetupProgram);
  if (signed_without_timestamp != 0) {
    result.warnings.push_back(std::to_string(signed_without_timestamp) +
                              (signed_without_timestamp == 1 ? " program was" : " programs were") +
                              " signed without a time stamp (--timestamp URL): the signature ends when the "
                              "certificate does, and Windows then treats the program as unsigned");
  }
  progress.Finish(options.destination);
  return result;
}

}  // namespace tlx::tlxpack
