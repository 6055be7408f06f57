/*
 * Turns the volume container coder into whole-file operations for a C-style progress callback.
 * Each public operation first stores its callback and user value in one global slot. SlotAdapter
 * reads that slot to forward the coder's progress, and it also makes the calls before and after
 * coding. Unpacking seeks into a file, reads the container header, and decodes the stream into the
 * output file. Packing maps the input, encodes into a mapping sized by PackCapacity, and for a
 * file then cuts the file to the container's size. Every failure returns 0, and the file
 * operations delete their output.
 */
#include "package/codec/lzma_volume.h"

#include <limits>
#include <span>

#include "package/codec/volume_container.h"
#include "package/codec/volume_stream.h"
#include "platform/file.h"
#include "platform/fs.h"

namespace tlx::package {
namespace {

// The process-wide callback slot, set at the start of every operation and read by the adapter.
struct CallbackSlot {
  LzmaCallback callback = nullptr;
  uint32_t user = 0;
};
CallbackSlot g_slot;

// The coder's progress hook, forwarding to the callback in the slot.
class SlotAdapter final : public CodecProgress {
 public:
  explicit SlotAdapter(bool encoding) : encoding_(encoding) {}

  // Stores out_done so a failed unpack can still report how far it got. While decoding, the
  // callback's result is ignored and coding continues.
  bool Report(uint64_t in_done, uint64_t out_done) override {
    produced_ = out_done;
    if (g_slot.callback == nullptr) return true;
    if (!encoding_) {
      g_slot.callback(g_slot.user, this, out_done, 0);
      return true;
    }
    // A non-zero callback result turns into false, which stops the encoder.
    return g_slot.callback(g_slot.user, this, in_done, out_done) == 0;
  }

  uint64_t produced() const { return produced_; }
  // A call outside the coder (before or after it), whose result does not matter.
  void Announce(CodecProgress* adapter, uint64_t first, uint64_t second) {
    if (g_slot.callback != nullptr) g_slot.callback(g_slot.user, adapter, first, second);
  }

 private:
  bool encoding_;
  uint64_t produced_ = 0;
};

// The whole input file mapped read-only; invalid when it is missing, unreadable or empty.
platform::Mapping MapInput(const std::string& in_path) {
  platform::Mapping input = platform::Mapping::OpenReadOnly(in_path);
  // An empty file is returned as an invalid mapping, so both packing operations refuse empty
  // input.
  if (input.valid() && input.size() == 0) return {};
  return input;
}

bool FitsInAddressSpace(uint64_t size) {
  // Both limits are checked: the size must fit size_t to be mapped and 32 bits to be returned. A 4
  // GiB input (2^32 bytes) fails.
  return size <= std::numeric_limits<size_t>::max() && size <= std::numeric_limits<uint32_t>::max();
}

// Packs the mapped input into `dest`; `*written` gets the container size. Runs the callback sequence.
bool PackInto(const platform::Mapping& input, std::span<uint8_t> dest, size_t* written) {
  SlotAdapter adapter(/*encoding=*/true);
  adapter.Announce(nullptr, input.size(), 0);
  const CodecStatus status = EncodeContainer({input.data(), static_cast<size_t>(input.size())}, dest,
                                             VolumeFilter::kNone, /*end_marker=*/false, written,
                                             g_slot.callback != nullptr ? &adapter : nullptr);
  // The result is returned as 32 bits, so a container larger than that is a failure even if
  // encoding succeeded.
  const bool ok = status == CodecStatus::kOk && *written <= std::numeric_limits<uint32_t>::max();
  adapter.Announce(&adapter, input.size(), ok ? *written : 0);
  return ok;
}

// The input checks shared by both packing operations: a mapped, non-empty input below 4 GiB.
bool MapPackInput(const std::string& in_path, platform::Mapping* input, uint64_t* capacity) {
  *input = MapInput(in_path);
  if (!input->valid() || !FitsInAddressSpace(input->size())) return false;
  *capacity = PackCapacity(input->size());
  return *capacity <= std::numeric_limits<size_t>::max();
}

}  // namespace

uint32_t UnpackFile(const std::string& out_path, const std::string& in_path, uint64_t offset,
                    LzmaCallback callback, uint32_t user) {
  // Set before anything else, so that every Announce and Report of this operation reach its own
  // callback.
  g_slot = {callback, user};
  uint64_t produced = 0;
  bool ok = false;
  {
    platform::File input = platform::File::Open(
        in_path, {platform::Access::Read, platform::kShareRead, platform::Disposition::OpenExisting, true});
    ContainerHeader header;
    FileVolumeSource source(input);
    // The offset must fit int64 for Seek, the whole header must be read, and an unpacked size of 0
    // is refused.
    if (input.valid() && offset <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) &&
        input.Seek(static_cast<int64_t>(offset), platform::Origin::Begin) &&
        ReadVolumeHeader(source, &header).end == StreamEnd::kDone && header.unpacked_size != 0 &&
        FitsInAddressSpace(header.unpacked_size)) {
      SlotAdapter adapter(/*encoding=*/false);
      adapter.Announce(nullptr, header.unpacked_size, 0);
      const StreamResult result =
          DecodeVolumeToFile(source, header, out_path, callback != nullptr ? &adapter : nullptr);
      ok = result.end == StreamEnd::kDone;
      // After a failure, the final Announce reports the adapter's last output count, but the
      // function still returns 0.
      produced = ok ? header.unpacked_size : adapter.produced();
      adapter.Announce(&adapter, produced, 0);
    }
  }
  if (!ok) {
    platform::DeleteFile(out_path);
    return 0;
  }
  // The cast keeps the value, because unpacked_size was checked to fit 32 bits.
  return static_cast<uint32_t>(produced);
}

uint32_t PackFile(const std::string& out_path, const std::string& in_path, LzmaCallback callback,
                  uint32_t user) {
  g_slot = {callback, user};
  size_t written = 0;
  bool ok = false;
  {
    platform::Mapping input;
    uint64_t capacity = 0;
    if (MapPackInput(in_path, &input, &capacity)) {
      platform::Mapping output = platform::Mapping::CreateReadWrite(out_path, capacity);
      if (output.valid()) {
        ok = PackInto(input, {output.data(), static_cast<size_t>(output.size())}, &written);
        // Close runs even after a failed pack, so the mapping is always released; success needs
        // both the pack and the close.
        ok = output.Close() && ok;
      }
    }
  }
  if (ok) {  // the file was created at its capacity: cut it to the container
    platform::File file = platform::File::Open(
        out_path, {platform::Access::ReadWrite, platform::kShareRead, platform::Disposition::OpenExisting});
    // The file was mapped at its full capacity. For example, with written = 1000 the file is cut
    // to 1000 bytes.
    ok = file.valid() && file.Seek(static_cast<int64_t>(written), platform::Origin::Begin) && file.SetEnd() &&
         file.Close();
  }
  if (!ok) {
    platform::DeleteFile(out_path);
    return 0;
  }
  return static_cast<uint32_t>(written);
}

uint32_t PackFileToMemory(platform::Mapping* packed, const std::string& in_path, LzmaCallback callback,
                          uint32_t user) {
  // Clearing the mapping first leaves it empty on every failure path; the anonymous mapping is
  // dropped when a failure returns.
  g_slot = {callback, user};
  *packed = {};
  platform::Mapping input;
  uint64_t capacity = 0;
  if (!MapPackInput(in_path, &input, &capacity)) return 0;
  platform::Mapping memory = platform::Mapping::Anonymous(capacity);
  size_t written = 0;
  if (!memory.valid() || !PackInto(input, {memory.data(), static_cast<size_t>(memory.size())}, &written)) {
    return 0;
  }
  *packed = std::move(memory);
  return static_cast<uint32_t>(written);
}

void ReleasePacked(platform::Mapping* packed) {
  if (packed->valid()) packed->Close();
  *packed = {};
}

uint64_t PackedSize(const std::string& path, uint64_t offset) {
  platform::File file = platform::File::Open(path, {});
  if (!file.valid() || offset > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ||
      !file.Seek(static_cast<int64_t>(offset), platform::Origin::Begin)) {
    return 0;
  }
  uint8_t bytes[kContainerHeaderSize];
  uint32_t done = 0;
  ContainerHeader header;
  // A short read hands fewer bytes to ReadContainerHeader, which decides whether the header is
  // complete.
  if (!file.Read(bytes, sizeof bytes, &done) ||
      ReadContainerHeader({bytes, done}, &header) != CodecStatus::kOk) {
    return 0;
  }
  return header.unpacked_size;
}

}  // namespace tlx::package
