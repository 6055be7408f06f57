/*
 * Reads and checks the 8-byte setup configuration that records the space an installation needs.
 * ReadRequiredSpace builds a little-endian number from the file's first 8 bytes at most.
 * SetupConfigProblem uses it to test that the file exists, requires the size to be exactly 8, and
 * turns file-layer errors into message text.
 */
#include "package/install/setup_config.h"

#include <exception>

#include "messages/msg_text.h"
#include "messages/zerror.h"
#include "platform/fs.h"
#include "store/sfile.h"

namespace tlx::package {

std::optional<uint64_t> ReadRequiredSpace(const std::string& path) {
  if (!platform::FileExists(path)) return std::nullopt;
  store::SFile file(path, store::kSFileRead);
  uint8_t bytes[kSetupConfigSize] = {};
  uint32_t total = 0;
  // Read may return fewer bytes than asked for, so it loops. A zero read ends the loop at end of
  // file, and the unread bytes stay zero.
  while (total < kSetupConfigSize) {
    const uint32_t got = file.Read(bytes + total, kSetupConfigSize - total);
    if (got == 0) break;
    total += got;
  }
  file.Close();
  uint64_t space = 0;
  // Builds the number starting from the last byte: bytes 00 10 00 00 00 00 00 00 give 0x1000,
  // which is 4096.
  for (int i = kSetupConfigSize - 1; i >= 0; --i) space = (space << 8) | bytes[i];
  return space;
}

std::string SetupConfigProblem(const std::string& start_dir) {
  // When the measuring marker is present, no configuration is read, so no problem is reported.
  if (platform::FileExists(start_dir + "\\" + kMeasureMarker)) return {};
  const std::string path = start_dir + "\\" + kSetupConfigFile;
  try {
    if (!ReadRequiredSpace(path)) return messages::MsgText(start_dir, kMsgNoSetupConfig);
    // A shorter file reads as a smaller requirement, a longer one is not one the builder writes.
    store::SFile file(path, store::kSFileRead);
    const int64_t size = file.Size();
    file.Close();
    if (size != kSetupConfigSize) {
      return "Файл " + std::string(kSetupConfigFile) + " - " + std::to_string(size) + " байт вместо " +
             std::to_string(kSetupConfigSize);
    }
    return {};
  } catch (const messages::ZError& e) {
    return messages::MsgText(e.Params(), e.Number());
  } catch (const std::exception& e) {
    return path + ": " + e.what();
  }
}

}  // namespace tlx::package
