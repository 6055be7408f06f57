// `tlxpack build`: turns a payload folder into a distribution folder (the setup configuration file
// "TlxSetup_5_320.cfg", the setup program, and Setup with `kssum` and the volumes).
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/tlxpack/media.h"
#include "tools/tlxpack/progress.h"
#include "tools/tlxpack/signing.h"
#include "tools/tlxpack/winget_manifest.h"

namespace tlx::tlxpack {

inline constexpr char kSetupConfigName[] = "TlxSetup_5_320.cfg";
inline constexpr char kSetupFolderName[] = "Setup";
// Each volume is an LZMA stream of its own, starting with an empty dictionary: at 8 MiB the coder has
// a good part of its 8 MiB of history for most of a volume (the benchmark's payload packs 1.6 %
// larger than at 16 MiB, 13 % larger at 1 MiB), and an installation has enough volumes to keep
// every decoding thread busy.
inline constexpr uint64_t kDefaultVolumeSize = 8u << 20;

struct BuildOptions {
  std::string payload;        // the payload folder
  std::string destination;    // the distribution folder (created when missing)
  std::string setup_program;  // copied beside the configuration file; empty: none
  uint64_t volume_size = kDefaultVolumeSize;  // unpacked bytes per volume, rounded down to whole blocks
  unsigned jobs = 0;          // packing threads; 0: one per core
  // The tlxpack executable that runs the two measuring installations side by side when jobs >= 2
  // (MeasureRequiredSpace); empty: both in this process, one after the other.
  std::string measuring_program;
  size_t pack_piece = 0;      // bytes of an install buffer read at a time while packing; 0: the default
  EProgressMode progress = EProgressMode::kSilent;  // how the progress and the summary are shown
  SigningOptions signing;     // when enabled: the setup program and the payload's programs are signed
  // The media made of the finished distribution (empty: none).
  std::string iso;                           // an ISO 9660 image (xorriso)
  std::string iso_label = kDefaultIsoLabel;  // its volume label
  std::string zip;                           // a ZIP archive
  std::optional<WingetManifest> winget;      // winget's manifest of the ZIP archive (needs `zip`, a setup program)
};

struct BuildResult {
  uint64_t files = 0;
  uint64_t volumes = 0;
  uint64_t payload_bytes = 0;
  uint64_t packed_bytes = 0;
  uint64_t required_space = 0;  // written into the setup configuration file
  std::vector<std::string> warnings;  // what was built but needs saying (no setup program, ...)
};

// Builds the distribution: Setup with the volumes, `kssum` and SHA256SUMS (the setup program, the
// setup configuration file, `kssum` and every volume, named from the distribution's folder), the
// setup program and the setup configuration file. With signing, the payload's programs (".exe" and
// ".dll" files with PE headers) are signed before they are packed and the setup program as it is
// copied, before the checksums are written. Every fault of the payload, of the setup program (not a
// Windows program for x86 or x64) and of the other files named is found, and all are refused together
// (one line each), before anything is written; the user reference-data files and Cfg.tlx are read as
// the installation's settings step reads them. The distribution is written beside the destination's
// files and measured by installing it as the setup program does, settings step included; only then
// does it replace the old volumes and lists in Setup, so a build that fails leaves the destination
// as it was. Without signing the same payload always gives the same bytes. Then the media asked
// for are made of the distribution's folder (an ISO image, a ZIP archive, the winget manifest of the
// archive), each dated MediaDate of the payload and the setup program, so they are the same bytes
// for the same input too; where they go is checked with the rest before anything is written (not
// inside the distribution, whose media they are).
// Throws std::runtime_error (or the file layer's ZError) naming the file and the fault, one line per
// fault; a failure of the measuring installation names the payload file it concerns when it can.
BuildResult BuildDistribution(const BuildOptions& options);

// "4M", "512K", "1G" or a plain number of bytes; nullopt-like 0 on bad syntax.
uint64_t ParseSize(const std::string& text);

}  // namespace tlx::tlxpack
