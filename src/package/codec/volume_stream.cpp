/*
 * Decodes volume containers from a byte source in bounded pieces and hands the output to a sink,
 * with a file-backed source and sink for the installer. ReadVolumeHeader takes the 14 header
 * bytes. DecodeVolumeBody then runs the stream decoder piece by piece, passing the output through
 * an X86StreamDecoder when the filter asks and keeping held-back bytes in the workspace's
 * converted buffer. DecodeVolumeToFile wraps this with an output file that is deleted on any
 * failure. UnpackVolume adds the header checks, the free-space check and the turning of outcomes
 * into raised errors or false.
 */
#include "package/codec/volume_stream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "messages/zerror.h"
#include "package/codec/x86_filter.h"
#include "platform/drives.h"
#include "platform/error.h"
#include "platform/fs.h"

namespace tlx::package {
namespace {

// Packed bytes read at once, and decoded bytes handed on at once: large enough that a call costs
// nothing measurable, small enough that memory stays flat.
constexpr size_t kPiece = size_t{1} << 20;

// Damage carries the codec status and how much was already handed on; read and sink failures carry
// kOk instead and leave the cause in LastError.
StreamResult Damaged(CodecStatus status, uint64_t produced = 0) { return {StreamEnd::kDamaged, status, produced}; }

// Fills `data` as far as the source goes.
bool ReadFully(VolumeSource& source, uint8_t* data, size_t size, size_t* done) {
  *done = 0;
  while (*done < size) {
    size_t got = 0;
    if (!source.Read(data + *done, size - *done, &got)) return false;
    // Zero bytes means the source ended; done then stays below size, and the caller sees the short
    // count.
    if (got == 0) break;
    *done += got;
  }
  return true;
}

}  // namespace

bool FileVolumeSource::Read(uint8_t* data, size_t size, size_t* done) {
  uint32_t got = 0;
  // Capping at kPiece keeps the count within uint32_t, so the cast never truncates; a larger
  // request just returns fewer bytes.
  const bool ok = file_.Read(data, static_cast<uint32_t>(std::min<size_t>(size, kPiece)), &got);
  *done = got;
  return ok;
}

bool FileSink::Write(std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    const uint32_t count = static_cast<uint32_t>(std::min<size_t>(bytes.size(), kPiece));
    uint32_t done = 0;
    if (!file_.Write(bytes.data(), count, &done)) return false;
    // A write that succeeds with nothing done would loop forever, so it is reported as a full
    // disk.
    if (done == 0) {
      platform::SetLastError(platform::err::kDiskFull);
      return false;
    }
    bytes = bytes.subspan(done);
  }
  return true;
}

StreamResult ReadVolumeHeader(VolumeSource& source, ContainerHeader* header) {
  uint8_t bytes[kContainerHeaderSize];
  size_t done = 0;
  if (!ReadFully(source, bytes, sizeof bytes, &done)) return {StreamEnd::kReadFailed, CodecStatus::kOk, 0};
  // A short header passes only the bytes read, so ReadContainerHeader reports kInputShort for it.
  const CodecStatus status = ReadContainerHeader({bytes, done}, header);
  if (status != CodecStatus::kOk) return Damaged(status);
  if (header->filter > static_cast<uint8_t>(VolumeFilter::kX86)) return Damaged(CodecStatus::kUnsupported);
  return {};
}

StreamResult DecodeVolumeBody(VolumeSource& source, const ContainerHeader& header, DecodedSink& sink,
                              CodecProgress* progress, DecodeWorkspace* workspace) {
  std::optional<DecodeWorkspace> own;
  // Without a workspace, one is made in `own` and lives only for this call.
  if (workspace == nullptr) workspace = &own.emplace();
  LzmaStreamDecoder& decoder = workspace->decoder;
  if (const CodecStatus status = decoder.Start(header.props, header.unpacked_size); status != CodecStatus::kOk) {
    return Damaged(status);
  }
  const bool x86 = header.filter == static_cast<uint8_t>(VolumeFilter::kX86);
  X86StreamDecoder converter;
  std::vector<uint8_t>& input = workspace->input;
  std::vector<uint8_t>& converted = workspace->converted;  // the dictionary must stay as decoded
  input.resize(kPiece);
  // Leaves room for up to four held-back bytes plus the kPiece bytes that Decode may hand out in
  // one call.
  if (x86) converted.resize(kPiece + 4);
  size_t held = 0;   // converted bytes not yet final, at the front of `converted`
  size_t begin = 0;  // unread input is input[begin, end)
  size_t end = 0;
  bool input_ends = false;
  uint64_t consumed_total = 0;
  StreamResult result;
  while (!decoder.finished()) {
    // A new piece is read only once the previous one is used up. After the source has ended,
    // Decode is still called with empty input and input_ends set.
    if (begin == end && !input_ends) {
      size_t got = 0;
      if (!source.Read(input.data(), input.size(), &got)) return {StreamEnd::kReadFailed, CodecStatus::kOk, result.produced};
      begin = 0;
      end = got;
      input_ends = got == 0;
    }
    size_t consumed = 0;
    std::span<const uint8_t> out;
    const CodecStatus status = decoder.Decode({input.data() + begin, end - begin}, input_ends, kPiece, &consumed, &out);
    begin += consumed;
    consumed_total += consumed;
    if (!out.empty()) {
      if (x86) {
        std::memcpy(converted.data() + held, out.data(), out.size());
        const size_t total = held + out.size();
        // Convert returns how many leading bytes are final. For example, with 1000 bytes and no
        // candidate near the end, 996 go to the sink and the last 4 are moved to the front to
        // precede the next output.
        const size_t final_bytes = converter.Convert(converted.data(), total);
        if (!sink.Write({converted.data(), final_bytes})) return {StreamEnd::kSinkFailed, CodecStatus::kOk, result.produced};
        result.produced += final_bytes;
        held = total - final_bytes;
        std::memmove(converted.data(), converted.data() + final_bytes, held);
      } else {
        if (!sink.Write(out)) return {StreamEnd::kSinkFailed, CodecStatus::kOk, result.produced};
        result.produced += out.size();
      }
    }
    // Progress is reported before the status check, so a failing piece is still counted.
    if (progress != nullptr) progress->Report(consumed_total, decoder.produced());
    // Output of the failing call has already gone to the sink and is counted in produced.
    if (status != CodecStatus::kOk) return Damaged(status, result.produced);
    if (consumed == 0 && out.empty() && !decoder.finished() && begin != end) {
      // The decoder needs more than the rest of this piece: move the rest to the front and read on.
      std::memmove(input.data(), input.data() + begin, end - begin);
      end -= begin;
      begin = 0;
      size_t got = 0;
      if (!source.Read(input.data() + end, input.size() - end, &got)) {
        return {StreamEnd::kReadFailed, CodecStatus::kOk, result.produced};
      }
      end += got;
      // A read of nothing marks the end, so the next Decode is told that no more input comes.
      input_ends = got == 0;
    }
  }
  if (held != 0) {  // the last bytes of the stream are never an instruction's start
    if (!sink.Write({converted.data(), held})) return {StreamEnd::kSinkFailed, CodecStatus::kOk, result.produced};
    result.produced += held;
  }
  return result;
}

StreamResult DecodeVolumeToFile(VolumeSource& source, const ContainerHeader& header, const std::string& out_path,
                                CodecProgress* progress) {
  // Preset to kSinkFailed, so an output that cannot be created returns it with the open's error in
  // LastError.
  StreamResult result{StreamEnd::kSinkFailed, CodecStatus::kOk, 0};
  platform::File out = platform::File::Open(out_path, {platform::Access::Write, platform::kShareRead,
                                                       platform::Disposition::CreateAlways});
  if (!out.valid()) return result;
  FileSink sink(out);
  result = DecodeVolumeBody(source, header, sink, progress);
  // A close failure after a complete decode counts as a failed write, so the file is deleted below
  // as well.
  if (result.end == StreamEnd::kDone && !out.Close()) result.end = StreamEnd::kSinkFailed;
  if (result.end != StreamEnd::kDone) {  // no half-written output; the failure's error stays
    // LastError is saved first because dropping the handle and deleting the file may overwrite it.
    const uint32_t error = platform::LastError();
    // The handle is replaced by an empty one before the delete.
    out = {};
    platform::DeleteFile(out_path);
    platform::SetLastError(error);
  }
  return result;
}

void RequireRoomFor(const std::string& out_path, uint64_t size, const std::string& volume_path) {
  // When the free space cannot be learned, the check is skipped and decoding goes on.
  if (const std::optional<uint64_t> free = platform::FreeBytes(out_path); free && *free < size) {
    platform::SetLastError(platform::err::kDiskFull);
    messages::RaiseSysError(volume_path);
  }
}

bool UnpackVolume(const std::string& out_path, const std::string& volume_path) {
  platform::File in = platform::File::Open(volume_path, {platform::Access::Read, platform::kShareRead,
                                                         platform::Disposition::OpenExisting, true});
  if (!in.valid()) messages::RaiseSysError(volume_path);
  FileVolumeSource source(in);
  ContainerHeader header;
  StreamResult result = ReadVolumeHeader(source, &header);
  if (result.end == StreamEnd::kReadFailed) messages::RaiseSysError(volume_path);
  // A damaged header, an empty volume and one promising more than 4,294,967,295 bytes all return
  // false without creating the output.
  if (result.end != StreamEnd::kDone || header.unpacked_size == 0 ||
      header.unpacked_size > std::numeric_limits<uint32_t>::max()) {
    return false;
  }
  // What the header promises must fit before anything is written; what it holds is then checked as
  // it is decoded.
  RequireRoomFor(out_path, header.unpacked_size, volume_path);
  // No progress is reported for a single unpack.
  switch (DecodeVolumeToFile(source, header, out_path, nullptr).end) {
    case StreamEnd::kDone:
      return true;
    case StreamEnd::kReadFailed:
      messages::RaiseSysError(volume_path);
    case StreamEnd::kSinkFailed:
      messages::RaiseSysError(out_path);
    // A damaged stream returns false; DecodeVolumeToFile has already deleted the output.
    case StreamEnd::kDamaged:
      break;
  }
  return false;
}

}  // namespace tlx::package
