/*
 * Wraps one platform file handle behind four open modes and turns every failure into a raised
 * message that carries the resolved name. The constructor resolves the name, chooses access and
 * disposition by mode and, for the two creating modes, tries a fresh creation first, deleting an
 * existing entry only when that creation fails because the name is taken. Read, Write, Seek, Tell,
 * Size, Flush and SetEnd each check the handle with CheckOpen and send a failed system call to
 * Fail, which never returns. ReadUpTo loops over Read because one read may deliver fewer bytes
 * than asked.
 */
#include "store/sfile.h"

#include "messages/msg_wrappers.h"
#include "messages/zerror.h"
#include "platform/error.h"
#include "platform/fs.h"
#include "store/aliases.h"

namespace tlx::store {

using messages::RaiseMsg;
using messages::RaiseSysError;

namespace {

// The question asked before mode 2 replaces a file: message 2001 through the query wrapper.
constexpr int32_t kReplaceQuery = 1;

bool IsMissingError(uint32_t code) {
  return code == platform::err::kFileNotFound || code == platform::err::kPathNotFound;
}

}  // namespace

SFile::SFile(std::string_view name, uint8_t mode) : name_(ResolveName(name)), mode_(mode) {
  platform::OpenOptions options;
  options.share = platform::kShareRead | platform::kShareWrite;
  options.sequential_scan = true;
  switch (mode) {
    case kSFileRead:
      options.access = platform::Access::Read;
      options.disposition = platform::Disposition::OpenExisting;
      break;
    case kSFileCreateAsk:
    case kSFileCreateReplace:
      // An existing file (or a link, as a link) goes first and a new file takes its name: the bytes
      // never go into the old file, which may be a hard link to a file anywhere else. The new file
      // is tried first: most names are free, and a name that is taken fails the creation.
      options.access = platform::Access::Write;
      options.disposition = platform::Disposition::CreateNew;
      file_ = platform::File::Open(name_, options);
      if (file_.valid()) return;
      // Any error other than "exists", or an "exists" error for a name that FileExists does not
      // confirm, is put back as the last error before Fail, so the raised system message describes
      // the original cause.
      if (const uint32_t error = platform::LastError(); error != platform::err::kFileExists || !platform::FileExists(name_)) {
        platform::SetLastError(error);
        Fail();
      }
      // Only mode 2 asks; a refusal raises before the deletion below, so the existing file stays
      // untouched.
      if (mode == kSFileCreateAsk && !messages::MsgQuery(name_, kReplaceQuery)) RaiseMsg(name_, messages::kMsgHandled);
      if (!platform::DeleteFile(name_)) Fail();
      // After the deletion the switch falls through to the common Open below, which creates the
      // file again with CreateNew.
      break;
    case kSFileReadWrite:
      options.access = platform::Access::ReadWrite;
      options.disposition = platform::Disposition::OpenExisting;
      break;
    default:
      RaiseMsg("", messages::kMsgFinalText);
  }
  file_ = platform::File::Open(name_, options);
  if (!file_.valid()) {
    // Only modes that need an existing file map a missing file or path to message kMsgFileMissing;
    // every other failure becomes a system error.
    if (options.disposition == platform::Disposition::OpenExisting &&
        IsMissingError(platform::LastError())) {
      RaiseMsg(name_, kMsgFileMissing);
    }
    Fail();
  }
}

void SFile::Fail() const { RaiseSysError(name_); }

void SFile::CheckOpen() const {
  if (!file_.valid()) {
    // Setting this error first makes Fail raise a message naming an invalid handle.
    platform::SetLastError(platform::err::kInvalidHandle);
    Fail();
  }
}

uint32_t SFile::Read(void* buffer, uint32_t count) {
  if (mode_ == kSFileCreateAsk || mode_ == kSFileCreateReplace) RaiseMsg(name_, kMsgReadFromWriter);
  CheckOpen();
  uint32_t done = 0;
  if (count > 0 && !file_.Read(buffer, count, &done)) Fail();
  return done;
}

uint32_t SFile::Write(const void* buffer, uint32_t count) {
  if (mode_ == kSFileRead) RaiseMsg(name_, kMsgWriteToReader);
  CheckOpen();
  uint32_t done = 0;
  if (count > 0 && !file_.Write(buffer, count, &done)) Fail();
  // A short write without a system error is reported as a full disk, so callers never get a
  // partial count back.
  if (done != count) {
    platform::SetLastError(platform::err::kDiskFull);
    Fail();
  }
  return done;
}

void SFile::WriteLine(std::string_view text) {
  std::string line(text);
  line += "\r\n";
  Write(line.data(), static_cast<uint32_t>(line.size()));
}

int64_t SFile::Seek(int64_t position) { return Seek(position, platform::Origin::Begin); }

int64_t SFile::Seek(int64_t distance, platform::Origin origin) {
  CheckOpen();
  int64_t position = 0;
  if (!file_.Seek(distance, origin, &position)) Fail();
  return position;
}

int64_t SFile::Tell() {
  CheckOpen();
  const int64_t position = file_.Tell();
  if (position < 0) Fail();
  return position;
}

int64_t SFile::Size() {
  CheckOpen();
  const int64_t size = file_.Size();
  if (size < 0) Fail();
  return size;
}

void SFile::Flush() {
  CheckOpen();
  if (mode_ != kSFileRead && !file_.Flush()) Fail();
}

void SFile::SetEnd() {
  CheckOpen();
  if (mode_ == kSFileRead) messages::RaiseMsg(name_, kMsgWriteToReader);
  if (!file_.SetEnd()) Fail();
}

void SFile::Close() {
  if (file_.valid() && !file_.Close()) Fail();
}

std::vector<uint8_t> ReadUpTo(SFile& file, uint32_t limit) {
  std::vector<uint8_t> data(limit);
  uint32_t total = 0;
  while (total < limit) {
    const uint32_t got = file.Read(data.data() + total, limit - total);
    if (got == 0) break;
    total += got;
  }
  data.resize(total);
  return data;
}

}  // namespace tlx::store
