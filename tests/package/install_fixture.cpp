/*
 * Sets up install tests on a temporary drive. A group's files become an install buffer, either
 * through WriteInstallBuffer or written raw with CompoundFileBuilder, and the buffer's bytes are
 * cut into volume images that go to the DistributionWriter. Install finishes that writer and runs
 * InstallPackage with the recording view and the size measure. WithReferenceSources adds the
 * reference sources to a group and records their installed paths and Etalon copies in
 * reference_files_, which InstalledFiles leaves out. StartOver moves the current folder off the
 * drive before removing dist and inst, then rebuilds the writer, the view and that set.
 */
#include "install_fixture.h"

#include <filesystem>

#include "package/target/folder_tables.h"
#include "platform/fs.h"
#include "store/compound_builder.h"
#include "store/scramble.h"

namespace tlx::package {

namespace fs = std::filesystem;

namespace {
// The string's bytes are taken as UTF-8 through u8string, so a name such as "Довідник.dat" becomes
// a path without a narrow-locale conversion; Relative turns it back, '/' separated.
fs::path FsPath(const std::string& native) { return fs::path(std::u8string(native.begin(), native.end())); }
std::string Relative(const fs::path& path, const fs::path& base) {
  const auto u8 = fs::relative(path, base).generic_u8string();
  return std::string(u8.begin(), u8.end());
}
}  // namespace

void WriteRawBuffer(const std::string& path, int group, const std::vector<std::string>& manifest,
                    const std::map<uint32_t, RawRecords>& logical, uint32_t count) {
  // The scramble key is the group number plus ScrambleOffset, so a group 1 buffer is scrambled
  // with ScrambleOffset + 1.
  store::CompoundFileBuilder builder(path, count, static_cast<uint32_t>(group) + store::ScrambleOffset);
  builder.BeginLogical(0);
  // Manifest lines go in byte for byte, with no code page conversion, so hostile or malformed
  // lines reach the buffer unchanged.
  for (const std::string& line : manifest) builder.AddRecord(0, line);
  builder.EndLogical();
  for (const auto& [number, records] : logical) {
    builder.BeginLogical(number);
    for (const auto& [type, data] : records) builder.AddRecord(type, data);
    builder.EndLogical();
  }
  builder.Finish();
}

// writer_ uses drive_ in its initializer, which works only because drive_ is declared before
// writer_.
InstallFixture::InstallFixture() : writer_(drive_.Path("dist\\Setup"), drive_.Path("work.tmp")) {
  platform::CreateFolderTree(drive_.Path("dist\\Setup"));
  platform::CreateFolderTree(install_dir_);
}

InstallFixture::~InstallFixture() { platform::SetCurrentFolder(platform::ProgramFolder()); }

void InstallFixture::StartOver() {
  platform::SetCurrentFolder(drive_.root() + "\\");  // the install step made dist\Setup current
  fs::remove_all(FsPath(drive_.NativePath("inst")));
  fs::remove_all(FsPath(drive_.NativePath("dist")));
  platform::CreateFolderTree(drive_.Path("dist\\Setup"));
  platform::CreateFolderTree(install_dir_);
  // A new writer replaces the old one, so volumes added before StartOver are not part of the next
  // distribution.
  writer_ = DistributionWriter(drive_.Path("dist\\Setup"), drive_.Path("work.tmp"));
  view_ = RecordingView();
  reference_files_.clear();
}

int32_t InstallFixture::AddFiles(int group, int32_t first, const std::vector<StoredFile>& files, size_t blocks) {
  const std::string buffer = drive_.Path("group.buf");
  WriteInstallBuffer(buffer, group, files);
  // AddGroup returns the number after the group's last volume, which is the first number for the
  // next group.
  const int32_t next = writer_.AddGroup(group, first, VolumeImages(ReadWholeFile(buffer), blocks));
  platform::DeleteFile(buffer);
  return next;
}

int32_t InstallFixture::AddRawBuffer(int group, int32_t first, size_t blocks) {
  // Takes the buffer that WriteRawBuffer left at "raw.buf" and then deletes it, so a loop can
  // write it again for each case.
  const int32_t next = writer_.AddGroup(group, first, VolumeImages(ReadWholeFile(drive_.Path("raw.buf")), blocks));
  platform::DeleteFile(drive_.Path("raw.buf"));
  return next;
}

std::vector<StoredFile> InstallFixture::WithReferenceSources(int group, std::vector<StoredFile> files) {
  // Numbering starts from the highest logical file in `files`: with files in logical 1 to 5, the
  // first source goes to 6, the next to 7.
  uint32_t logical = 0;
  for (const StoredFile& file : files) logical = std::max(logical, file.line.logical);
  auto add = [&](size_t folder, std::string_view name, const std::string& copy) {
    // Drops the first character of the table's name to get the stored file name.
    const std::string plain(name.substr(1));
    files.push_back({{++logical, static_cast<uint32_t>(folder), plain, std::nullopt}, "reference " + plain});
    const GroupFolders folders = FoldersOfGroup(group);
    // Groups with a language folder get it as a leading path part; a group with none adds nothing.
    const std::string language = folders.language.empty() ? "" : std::string(folders.language.substr(1)) + "/";
    // Folder numbers are 1-based, so the folder table is indexed with folder - 1.
    reference_files_.insert(language + std::string(folders.folders[folder - 1].substr(1)) + "/" + plain);
    reference_files_.insert(copy + "/Etalon/" + plain);
  };
  if (group == 0) {
    // Group 0's configuration sources have their Etalon copies under "Rus".
    for (std::string_view name : kReferenceConfigFiles) add(kConfigFolder, name, "Rus");
  } else {
    // Groups 1 and 2 use entry group - 1 of the copy and language tables.
    const ReferenceCopies& copies = kReferenceCopies[group - 1];
    const std::string language(kLanguageFolders[group - 1].substr(1));
    for (std::string_view name : copies.databases) add(kDatabaseFolder, name, language);
    add(kUserFileFolder, copies.user_file, language);
  }
  return files;
}

void InstallFixture::AddReferenceGroups(int32_t first) {
  // Group 2's volumes start at the number that group 1's AddFiles returns.
  first = AddFiles(1, first, WithReferenceSources(1, {}));
  AddFiles(2, first, WithReferenceSources(2, {}));
}

bool InstallFixture::Install(int variant) {
  writer_.Finish();
  return InstallPackage({install_dir_, variant, start_dir_}, view_, measure_);
}

std::vector<std::string> InstallFixture::FilesOutside() const {
  std::vector<std::string> found;
  const fs::path root = FsPath(drive_.native());
  // An explicit iterator is used because disable_recursion_pending needs it; a range loop cannot
  // skip the dist and inst subtrees.
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string relative = Relative(it->path(), root);
    // Only top-level entries can match here, because the iterator never goes down into dist or
    // inst.
    if (relative == "dist" || relative == "inst") {
      it.disable_recursion_pending();
      continue;
    }
    if (!it->is_directory()) found.push_back(relative);
  }
  return found;
}

std::vector<std::string> InstallFixture::InstalledFiles() const {
  std::vector<std::string> found;
  const fs::path root = FsPath(drive_.NativePath("inst"));
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_directory()) continue;
    std::string relative = Relative(entry.path(), root);
    // Reference sources and their Etalon copies are skipped, so tests list only their own files.
    if (!reference_files_.contains(relative)) found.push_back(std::move(relative));
  }
  // Sorted so that tests can compare the result with a sorted expectation.
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace tlx::package
