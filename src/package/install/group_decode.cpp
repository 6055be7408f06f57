/*
 * Ties a volume group's list to a GroupDecoder, which starts on construction, and to the VolumeSet
 * that records results in Finish. Finish walks the decoder's outcomes in order. It rethrows an
 * unreadable volume's error at once and either rethrows or reports a volume whose payload failed.
 */
#include "package/install/group_decode.h"

namespace tlx::package {

// list_ is declared before decoder_, so it has already been moved in when decoder_ is built on it.
GroupDecode::GroupDecode(VolumeSet& volumes, std::vector<VolumeToCheck> list, const GroupBuffer& buffer,
                         unsigned threads)
    : volumes_(volumes), list_(std::move(list)),
      decoder_(buffer, list_, threads != 0 ? threads : DefaultDecodeThreads()) {}

size_t GroupDecode::Finish(ProblemPolicy policy,
                           const std::function<void(const VolumeToCheck&, std::exception_ptr)>& failed) {
  size_t count = 0;
  decoder_.TakeAll([&](const VolumeOutcome& outcome) {
    // Rethrown before Record, so an unreadable volume is not recorded.
    if (outcome.unreadable) std::rethrow_exception(outcome.unreadable);
    volumes_.Record(*outcome.volume, outcome.state);
    if (!outcome.failed) return;
    // With no callback, kCollectAll also stops at the first failure.
    if (policy == ProblemPolicy::kStopAtFirst || !failed) std::rethrow_exception(outcome.failed);
    ++count;
    failed(*outcome.volume, outcome.failed);
  });
  return count;
}

size_t DecodeGroup(VolumeSet& volumes, int group, const GroupBuffer& buffer, unsigned threads, ProblemPolicy policy,
                   const std::function<void(const VolumeToCheck&, std::exception_ptr)>& failed) {
  // The temporary GroupDecode starts decoding and is finished at once.
  return GroupDecode(volumes, volumes.GroupVolumes(group), buffer, threads).Finish(policy, failed);
}

}  // namespace tlx::package
