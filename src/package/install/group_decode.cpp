#include "package/install/group_decode.h"

namespace tlx::package {

size_t DecodeGroup(VolumeSet& volumes, int group, const GroupBuffer& buffer, unsigned threads, ProblemPolicy policy,
                   const std::function<void(const VolumeToCheck&, std::exception_ptr)>& failed) {
  size_t count = 0;
  DecodeGroupInto(
      buffer, volumes.GroupVolumes(group),
      [&](const VolumeOutcome& outcome) {
        if (outcome.unreadable) std::rethrow_exception(outcome.unreadable);
        volumes.Record(*outcome.volume, outcome.state);
        if (!outcome.failed) return;
        if (policy == ProblemPolicy::kStopAtFirst || !failed) std::rethrow_exception(outcome.failed);
        ++count;
        failed(*outcome.volume, outcome.failed);
      },
      threads != 0 ? threads : DefaultDecodeThreads());
  return count;
}

}  // namespace tlx::package
