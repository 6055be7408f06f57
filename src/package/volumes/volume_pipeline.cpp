#include "package/volumes/volume_pipeline.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "messages/zerror.h"
#include "package/codec/volume_stream.h"
#include "package/volumes/checked_volume.h"
#include "package/volumes/volume_blocks.h"
#include "package/volumes/volume_places.h"
#include "platform/drives.h"
#include "platform/error.h"
#include "store/sfile.h"

namespace tlx::package {
namespace {

// Bytes copied at once when a volume's payload is moved down to its true place.
constexpr uint32_t kMovePiece = 1u << 20;

// A header the decoder takes: a known filter, and a size that is not 0 and fits the 32 bits the
// install buffer's records are addressed with.
bool HeaderHolds(const StreamResult& read, const ContainerHeader& header) {
  return read.end == StreamEnd::kDone && header.unpacked_size != 0 &&
         header.unpacked_size <= std::numeric_limits<uint32_t>::max();
}

bool SameHeader(const ContainerHeader& a, const ContainerHeader& b) {
  return a.filter == b.filter && a.props == b.props && a.unpacked_size == b.unpacked_size;
}

// The header a volume shows before it is decoded, for the plan; none when it is not there, cannot
// be read or names no stream the decoder takes (such a volume adds nothing to the buffer).
std::optional<ContainerHeader> PlanningHeader(const VolumeToCheck& volume) {
  if (VolumeStateBeforeReading(volume) != VolumeState::kGood) return std::nullopt;
  platform::File file = platform::File::Open(volume.path, {platform::Access::Read, platform::kShareRead,
                                                           platform::Disposition::OpenExisting, false});
  if (!file.valid()) return std::nullopt;
  FileVolumeSource source(file);
  ContainerHeader header;
  if (!HeaderHolds(ReadVolumeHeader(source, &header), header)) return std::nullopt;
  return header;
}

[[noreturn]] void RaiseUndecodable(const std::string& label) {
  messages::RaiseMsg("Файл " + label + " - Ошибки при распаковке", messages::kMsgFinalText);
}

// What decoding one volume gave, made on the thread that decoded it: its errors travel as
// exceptions in the result, never as a thread's last error.
struct JobResult {
  VolumeState state = VolumeState::kDamaged;
  std::exception_ptr unreadable;
  std::exception_ptr failed;
  uint64_t written = 0;  // payload bytes written from the place it was decoded to
};

// Where and how one volume is decoded.
struct JobTarget {
  std::string buffer_path;
  std::string label;
  uint64_t place = 0;       // the offset in the buffer its payload starts at
  bool check_room = false;  // the volume's header promise must fit on the drive (the caller's turn)
};

// Decodes the stream after `header` from `source` into the buffer from `target.place`, through a
// handle of its own; returns the bytes written. Raises the block errors, the buffer's errors and
// the disk-full error; a stream that does not decode is RaiseUndecodable. A read failure or a stop
// ends it quietly: the reader keeps the read error for its verdict.
uint64_t DecodeInto(const JobTarget& target, const VolumeToCheck& volume, CheckedVolumeReader& reader,
                    const ContainerHeader& header, const std::atomic<bool>& cancelled, DecodeWorkspace& workspace) {
  if (target.check_room) RequireRoomFor(target.buffer_path, header.unpacked_size, volume.path);
  store::SFile out(target.buffer_path, store::kSFileReadWrite);
  out.Seek(static_cast<int64_t>(target.place));
  BlockSink blocks(out, target.label);
  struct Cancellable final : DecodedSink {
    Cancellable(BlockSink& blocks, const std::atomic<bool>& cancelled) : blocks(blocks), cancelled(cancelled) {}
    bool Write(std::span<const uint8_t> bytes) override {
      if (cancelled.load(std::memory_order_relaxed)) return false;
      return blocks.Write(bytes);
    }
    BlockSink& blocks;
    const std::atomic<bool>& cancelled;
  } sink(blocks, cancelled);
  const StreamResult result = DecodeVolumeBody(reader, header, sink, nullptr, &workspace);
  if (result.end == StreamEnd::kDamaged) RaiseUndecodable(target.label);
  if (result.end == StreamEnd::kDone) blocks.Finish();
  const uint64_t written = static_cast<uint64_t>(out.Tell()) - target.place;
  out.Close();
  return written;
}

// One volume, from its first byte to its verdict: read once, checked over the bytes decoded, its
// payload written at `target.place` while it is read. `planned` is the header the plan counted on:
// a volume that shows another one was changed after it was planned and is refused as damaged.
JobResult RunJob(const VolumeToCheck& volume, const std::optional<ContainerHeader>& planned, const JobTarget& target,
                 const std::atomic<bool>& cancelled, DecodeWorkspace& workspace) {
  JobResult job;
  try {
    job.state = VolumeStateBeforeReading(volume);
    if (job.state != VolumeState::kGood) return job;
    CheckedVolumeReader reader(volume);
    ContainerHeader header;
    const StreamResult read = ReadVolumeHeader(reader, &header);
    const bool holds = HeaderHolds(read, header);
    const bool changed = holds && (!planned || !SameHeader(header, *planned));
    try {
      if (!holds && read.end != StreamEnd::kReadFailed) RaiseUndecodable(target.label);
      if (holds && !changed) job.written = DecodeInto(target, volume, reader, header, cancelled, workspace);
    } catch (...) {
      job.failed = std::current_exception();
    }
    job.state = reader.Finish();  // raises a read failure, which leaves the volume without a verdict
    if (changed && job.state == VolumeState::kGood) job.state = VolumeState::kDamaged;
    if (job.state != VolumeState::kGood) job.failed = nullptr;  // a damaged volume's decoding says nothing
  } catch (...) {
    job.unreadable = std::current_exception();
  }
  return job;
}

// Workspaces kept between groups: a group's threads end with it, and a fresh dictionary for each
// thread of each group is what a heap that returns large blocks to the system (Windows') faults in
// page by page again. Holds no more than ever decoded at once; never destroyed, so that no thread
// still finishing at the program's exit returns one to a pool that is gone.
class WorkspacePool {
 public:
  static WorkspacePool& Shared() {
    static WorkspacePool* const pool = new WorkspacePool;
    return *pool;
  }

  std::unique_ptr<DecodeWorkspace> Take() {
    {
      std::lock_guard lock(mutex_);
      if (!free_.empty()) {
        std::unique_ptr<DecodeWorkspace> workspace = std::move(free_.back());
        free_.pop_back();
        return workspace;
      }
    }
    return std::make_unique<DecodeWorkspace>();
  }

  // Called from a destructor: the room was reserved beforehand, so keeping one never allocates.
  void Return(std::unique_ptr<DecodeWorkspace> workspace) noexcept {
    std::lock_guard lock(mutex_);
    if (free_.size() < free_.capacity()) free_.push_back(std::move(workspace));
  }

 private:
  WorkspacePool() { free_.reserve(kMaxDecodeThreads); }

  std::mutex mutex_;
  std::vector<std::unique_ptr<DecodeWorkspace>> free_;
};

// A workspace from the pool for as long as one thread decodes.
class PooledWorkspace {
 public:
  PooledWorkspace() : workspace_(WorkspacePool::Shared().Take()) {}
  ~PooledWorkspace() { WorkspacePool::Shared().Return(std::move(workspace_)); }
  PooledWorkspace(const PooledWorkspace&) = delete;
  PooledWorkspace& operator=(const PooledWorkspace&) = delete;
  DecodeWorkspace& operator*() { return *workspace_; }

 private:
  std::unique_ptr<DecodeWorkspace> workspace_;
};

// The phase of one volume's job. Workers move it from kQueued to kDone, the caller to kTaken.
enum class JobPhase : uint8_t {
  kQueued,          // no worker has it yet
  kWaitingForTurn,  // a worker has it, but the drive lacks room to write it ahead of the caller
  kDecoding,        // a worker reads, checks and writes it
  kDone,            // its result is ready for the caller
  kTaken,           // the caller has it
};

// The ordered hand-over between the workers and the caller: jobs are given to workers in volume
// order and taken by the caller in the same order.
class Handover {
 public:
  explicit Handover(size_t jobs) : phases_(jobs, JobPhase::kQueued), results_(jobs) {}

  // A worker's next job; none when every job is given out or the run stops.
  std::optional<size_t> NextJob() {
    std::lock_guard lock(mutex_);
    if (stopping_ || next_ >= phases_.size()) return std::nullopt;
    phases_[next_] = JobPhase::kDecoding;
    return next_++;
  }

  // Waits until job `index` is the caller's next; false when the run stops first.
  bool WaitForTurn(size_t index) {
    std::unique_lock lock(mutex_);
    phases_[index] = JobPhase::kWaitingForTurn;
    changed_.wait(lock, [&] { return stopping_ || head_ == index; });
    phases_[index] = JobPhase::kDecoding;
    return !stopping_;
  }

  void Done(size_t index, JobResult result) {
    {
      std::lock_guard lock(mutex_);
      results_[index] = std::move(result);
      phases_[index] = JobPhase::kDone;
    }
    changed_.notify_all();
  }

  // The caller's turn at job `index` (the one after the last taken): waits for its result.
  JobResult AwaitTurn(size_t index) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return phases_[index] == JobPhase::kDone; });
    return std::move(results_[index]);
  }

  // The caller is done with job `index`: the next one is its turn.
  void Taken(size_t index) {
    {
      std::lock_guard lock(mutex_);
      phases_[index] = JobPhase::kTaken;
      head_ = index + 1;
    }
    changed_.notify_all();
  }

  // The jobs from the caller's turn up to `index` that have not written everything yet.
  std::vector<size_t> UnwrittenUpTo(size_t index) {
    std::lock_guard lock(mutex_);
    std::vector<size_t> unwritten;
    for (size_t i = head_; i <= index; ++i) {
      if (phases_[i] != JobPhase::kDone && phases_[i] != JobPhase::kTaken) unwritten.push_back(i);
    }
    return unwritten;
  }

  void Stop() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<JobPhase> phases_;
  std::vector<JobResult> results_;
  size_t next_ = 0;  // the next job to give out
  size_t head_ = 0;  // the caller's next job
  bool stopping_ = false;
};

// Moves `size` bytes of the buffer from `from` down to `to` (< from) through the caller's handle,
// front to back, so an overlap is harmless. Raises the buffer's errors.
void MoveDown(store::SFile& buffer, uint64_t from, uint64_t size, uint64_t to) {
  store::SFile in(buffer.Name(), store::kSFileRead);
  std::vector<uint8_t> piece(static_cast<size_t>(std::min<uint64_t>(size, kMovePiece)));
  for (uint64_t done = 0; done < size;) {
    const auto count = static_cast<uint32_t>(std::min<uint64_t>(size - done, kMovePiece));
    in.Seek(static_cast<int64_t>(from + done));
    if (in.Read(piece.data(), count) != count) {
      messages::RaiseMsg("Файл " + buffer.Name() + " - Ошибки при чтении", messages::kMsgFinalText);
    }
    buffer.Seek(static_cast<int64_t>(to + done));
    buffer.Write(piece.data(), count);
    done += count;
  }
}

}  // namespace

struct PipelineState {
  PipelineState(const GroupBuffer& group_buffer, const std::vector<VolumeToCheck>& group_volumes)
      : buffer(group_buffer), volumes(group_volumes), handover(group_volumes.size()) {}

  // Everything a volume's job needs but its place: the plan's header and the buffer.
  JobResult Run(size_t index, uint64_t place, bool check_room, DecodeWorkspace& workspace) {
    const JobTarget target{buffer.file.Name(), buffer.label ? buffer.label(volumes[index]) : volumes[index].path,
                           place, check_room};
    return RunJob(volumes[index], headers[index], target, cancelled, workspace);
  }

  // Whether the drive has room for job `index` and for every job between the caller and it that
  // has not written everything yet: each may write as much as its header promises.
  bool RoomAhead(size_t index) {
    uint64_t promised = 0;
    for (const size_t i : handover.UnwrittenUpTo(index)) promised += headers[i] ? headers[i]->unpacked_size : 0;
    const std::optional<uint64_t> free = platform::FreeBytes(buffer.file.Name());
    return !free || *free >= promised + buffer.keep_free;
  }

  void Work() {
    PooledWorkspace workspace;  // this thread's, for every volume it decodes
    while (const std::optional<size_t> index = handover.NextJob()) {
      // Ahead of the caller only with room for everything up to it; else at its turn, where the
      // room is checked as one thread checks it.
      const bool at_turn = !RoomAhead(*index);
      if (at_turn && !handover.WaitForTurn(*index)) return;
      JobResult result;
      try {
        result = Run(*index, places.start[*index], at_turn, *workspace);
      } catch (...) {
        result.unreadable = std::current_exception();
      }
      handover.Done(*index, std::move(result));
    }
  }

  const GroupBuffer buffer;
  const std::vector<VolumeToCheck>& volumes;
  std::vector<std::optional<ContainerHeader>> headers;  // as planned
  VolumePlaces places;
  uint64_t start = 0;  // the buffer's end when the group began
  Handover handover;
  std::atomic<bool> cancelled{false};
  std::vector<std::thread> workers;
};

uint64_t PlannedPayload(const std::vector<VolumeToCheck>& volumes) {
  std::vector<uint64_t> sizes;
  for (const VolumeToCheck& volume : volumes) {
    const std::optional<ContainerHeader> header = PlanningHeader(volume);
    sizes.push_back(header ? header->unpacked_size : 0);
  }
  return PlanVolumePlaces(0, sizes).end;
}

unsigned DefaultDecodeThreads() {
  if (const char* forced = std::getenv("TLX_DECODE_THREADS")) {
    const int value = std::atoi(forced);
    if (value >= 1 && value <= static_cast<int>(kMaxDecodeThreads)) return static_cast<unsigned>(value);
  }
  const unsigned cores = std::thread::hardware_concurrency();
  return std::clamp(cores, 1u, kMaxDecodeThreads);
}

GroupDecoder::GroupDecoder(const GroupBuffer& buffer, const std::vector<VolumeToCheck>& volumes, unsigned threads)
    : state_(std::make_unique<PipelineState>(buffer, volumes)) {
  PipelineState& state = *state_;
  state.start = static_cast<uint64_t>(buffer.file.Tell());
  std::vector<uint64_t> sizes;
  for (const VolumeToCheck& volume : volumes) {
    state.headers.push_back(PlanningHeader(volume));
    sizes.push_back(state.headers.back() ? state.headers.back()->unpacked_size : 0);
  }
  state.places = PlanVolumePlaces(state.start, sizes);
  const size_t count = std::min<size_t>(std::clamp(threads, 1u, kMaxDecodeThreads), volumes.size());
  if (count < 2) return;
  try {
    for (size_t i = 0; i < count; ++i) state.workers.emplace_back([&state] { state.Work(); });
  } catch (...) {  // no thread to be had: the ones started stop before the state goes
    state.cancelled = true;
    state.handover.Stop();
    for (std::thread& worker : state.workers) worker.join();
    throw;
  }
}

GroupDecoder::~GroupDecoder() {
  state_->cancelled = true;
  state_->handover.Stop();
  for (std::thread& worker : state_->workers) worker.join();
}

void GroupDecoder::TakeAll(const std::function<void(const VolumeOutcome&)>& on_volume) {
  PipelineState& state = *state_;
  store::SFile& buffer = state.buffer.file;
  const bool inline_jobs = state.workers.empty();
  std::optional<PooledWorkspace> workspace;  // the caller's, when it decodes
  if (inline_jobs) workspace.emplace();
  uint64_t position = state.start;  // the end of the good volumes' payloads so far
  for (size_t i = 0; i < state.volumes.size(); ++i) {
    // On one thread a volume is decoded at its turn, straight to its true place.
    JobResult job = inline_jobs ? state.Run(i, position, true, **workspace) : state.handover.AwaitTurn(i);
    VolumeOutcome outcome{&state.volumes[i], job.state, job.unreadable, job.failed};
    if (!job.unreadable && job.state == VolumeState::kGood && !job.failed) {
      const uint64_t place = inline_jobs ? position : state.places.start[i];
      try {
        if (place != position) MoveDown(buffer, place, job.written, position);
        position += job.written;
      } catch (...) {
        outcome.failed = std::current_exception();
      }
    }
    state.handover.Taken(i);
    on_volume(outcome);
  }
  // What workers wrote past the last good payload (a damaged volume's, or a misplaced one's before
  // it moved) goes.
  buffer.Seek(static_cast<int64_t>(position));
  if (static_cast<uint64_t>(buffer.Size()) > position) buffer.SetEnd();
}

uint64_t GroupDecoder::PlannedSize() const { return state_->places.end - state_->start; }

void DecodeGroupInto(const GroupBuffer& buffer, const std::vector<VolumeToCheck>& volumes,
                     const std::function<void(const VolumeOutcome&)>& on_volume, unsigned threads) {
  GroupDecoder(buffer, volumes, threads).TakeAll(on_volume);
}

}  // namespace tlx::package
