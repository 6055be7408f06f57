// The distribution's list of SHA-256 digests, `Setup\SHA256SUMS`, in the form `sha256sum -c` reads:
// one line per file, 64 hexadecimal digits, a blank, a blank or "*" (binary), the file name. The
// builder names every file from the distribution's folder, so that `sha256sum -c Setup/SHA256SUMS`
// checks the whole distribution there: the setup program, its configuration file, `Setup/kssum` and
// every volume `Setup/TlxStp5_320.NNN`. Lists of earlier builds name the Setup folder's files alone
// ("kssum", "TlxStp5_320.001", checked from within Setup); both forms are read. The installer checks
// each volume against the list as well as against `kssum` when the list is present (distributions
// without it install as before), since the additive checksums cannot see, for example, two bytes
// swapped 56 bytes apart.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sha256.h"

namespace tlx::package {

inline constexpr char kSha256SumsName[] = "SHA256SUMS";
// A list of 1000 volumes takes some 85 KB; anything far larger is not one of ours.
inline constexpr size_t kMaxSha256SumsSize = 1u << 20;

struct Sha256Entry {
  std::string name;
  platform::Sha256Digest digest{};
};

// The lines of the list ("<hex>  <name>\n"), in the order given.
std::string FormatSha256Sums(const std::vector<Sha256Entry>& entries);

// Parses a list: empty lines are skipped, a "\r" before a line's end is dropped (a list edited on
// Windows). nullopt with `*problem` ("строка N: ...") for a line of another form, a name listed
// twice, or a text longer than kMaxSha256SumsSize.
std::optional<std::vector<Sha256Entry>> ParseSha256Sums(std::string_view text, std::string* problem);

// The digest listed for `name` (exact spelling), or nullptr.
const platform::Sha256Digest* FindDigest(const std::vector<Sha256Entry>& entries, std::string_view name);

// The Setup folder as the list names it, before a volume's name.
inline constexpr char kSetupFolderInList[] = "Setup/";

// True when the list names its files from the distribution's folder: some name has a folder part
// ("Setup/kssum"). A list of the Setup folder's files alone names none.
bool ListsFromDistributionFolder(const std::vector<Sha256Entry>& entries);

// The digest of `name`, a file of the Setup folder, in either form of the list: "Setup/" + name
// ("Setup" in any letter case, "/" or "\") in a list of the distribution's folder, else `name`.
const platform::Sha256Digest* FindSetupFileDigest(const std::vector<Sha256Entry>& entries, std::string_view name);

// Reads `folder` + SHA256SUMS (folder with a trailing separator) when it exists: nullopt when it
// does not. Raises the file layer's error for a file that cannot be read and ZError 0 "Файл <path>,
// <problem>" for one that cannot be parsed.
std::optional<std::vector<Sha256Entry>> LoadSha256Sums(const std::string& folder);

// The SHA-256 of a whole file, read in blocks through the file layer (its errors pass through).
// Raises ZError 0 when the system offers no SHA-256.
platform::Sha256Digest FileSha256(const std::string& path);

}  // namespace tlx::package
