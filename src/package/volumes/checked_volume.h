// A volume read once from one open handle, its checksum (and SHA-256, when the distribution lists
// one) taken over exactly the bytes handed to the decoder: what is decoded is what was checked,
// whatever another program does to the file's name meanwhile (a rename over it, a medium changed).
// The verdict comes when the volume has been read to its end, after its decoding; a caller uses
// nothing the decoding made before it has the verdict.
#pragma once
#include <cstdint>

#include "package/codec/volume_stream.h"
#include "package/volumes/volume_checksum.h"
#include "package/volumes/volume_set.h"
#include "platform/file.h"
#include "platform/sha256.h"

namespace tlx::package {

// What can be said of a volume before it is opened: kMissing when its file is not there,
// kNoChecksum when the table has no record for it, else kGood (to be read and checked).
VolumeState VolumeStateBeforeReading(const VolumeToCheck& volume);

class CheckedVolumeReader final : public VolumeSource {
 public:
  // Opens `volume` (which must outlive the reader) for reading. Raises the file layer's ZError
  // naming it when it cannot be opened (ZError 1 when it vanished), and ZError 0 when the system
  // offers no SHA-256 and the volume has a digest to be held against.
  explicit CheckedVolumeReader(const VolumeToCheck& volume);
  CheckedVolumeReader(const CheckedVolumeReader&) = delete;
  CheckedVolumeReader& operator=(const CheckedVolumeReader&) = delete;

  // The next bytes of the file, taken into the checksum and the digest. False on a read error:
  // the reader keeps it for Finish, which raises it, and gives nothing more.
  bool Read(uint8_t* data, size_t size, size_t* done) override;

  // Reads what the decoding left (bytes after the stream, or all of them after a failure) and holds
  // the whole against the table's record and the digest. Raises the file layer's ZError naming
  // the volume when any read failed (its checksum is then unknown).
  VolumeState Finish();

 private:
  const VolumeToCheck& volume_;
  platform::File file_;
  VolumeChecksumStream checksum_;
  platform::Sha256 digest_;
  uint32_t read_error_ = 0;  // the first read's error, on the reading thread; 0: none
};

}  // namespace tlx::package
