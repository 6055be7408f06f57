// The media a vendor ships a distribution on, made from the distribution's folder as the build left
// it (every file and folder in it, by name): an ISO 9660 image with Joliet names (Windows reads
// those, Cyrillic ones included) and Rock Ridge, made by Debian's xorriso, and a ZIP archive, the
// distribution in one download (setup.exe at its top). Every date in them is one given moment and
// every owner and permission the same, so the same distribution always gives the same bytes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tlx::tlxpack {

inline constexpr char kIsoTool[] = "xorriso";
// The default volume label: what Explorer shows for the disc.
inline constexpr char kDefaultIsoLabel[] = "TLXSETUP5_320";

// Why `label` cannot be a volume label: 1 to 16 of A-Z, 0-9 and "_" (ISO 9660's d-characters,
// within what Joliet keeps); empty when it can.
std::string IsoLabelProblem(const std::string& label);

// The moment the media carry as every date: SOURCE_DATE_EPOCH when the environment sets it (a
// decimal number of seconds, as reproducible builds give it), else the newest modification time
// among `inputs` (the payload's files and the setup program), else 1980-01-01.
int64_t MediaDate(const std::vector<std::string>& inputs);

// One file of the distribution: its name from the distribution's folder ("Setup/kssum"), its path.
struct DistributionFile {
  std::string name;
  std::string path;
  bool folder = false;
};

// Every file and folder below `distribution`, folders before their files, by name (bytes).
std::vector<DistributionFile> DistributionFiles(const std::string& distribution);

// Writes the ISO image of `distribution` to `iso` (replaced; written beside it under another name
// first) with the volume label `label` and every date `date`. Throws std::runtime_error naming the
// image and what xorriso said, or that xorriso cannot be started.
void WriteIsoImage(const std::string& distribution, const std::string& iso, const std::string& label, int64_t date);

// Writes the ZIP archive of `distribution` to `zip` (replaced; written beside it first), every
// entry dated `date`. Throws std::runtime_error naming what cannot be read or written.
void WriteZipArchive(const std::string& distribution, const std::string& zip, int64_t date);

}  // namespace tlx::tlxpack
