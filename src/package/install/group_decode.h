// The one loop that decodes a volume group into its install buffer, for the install step and the
// check of a medium alike: the volumes decoded (volume_pipeline.h) and each recorded in the volume
// set in order, so that the bars, the error list and the log are the same for both.
#pragma once
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <vector>

#include "package/buffer/install_buffer_reader.h"
#include "package/volumes/volume_pipeline.h"
#include "package/volumes/volume_set.h"

namespace tlx::package {

// A volume group's decoding, started before the caller takes it over, so that the caller can do
// other work meanwhile (the extraction of the group before).
class GroupDecode {
 public:
  // Plans `list` (the volumes of a group, VolumeSet::GroupVolumes) into `buffer` and starts decoding
  // them on `threads` threads (0: DefaultDecodeThreads(); 1: nothing happens before Finish), to be
  // recorded in `volumes`. `volumes` and `buffer` must outlive it.
  GroupDecode(VolumeSet& volumes, std::vector<VolumeToCheck> list, const GroupBuffer& buffer, unsigned threads);

  // The most the group's volumes can add to the buffer (VolumePlaces), known from the start.
  uint64_t PlannedSize() const { return decoder_.PlannedSize(); }

  // Takes every volume over in order and records it in the volume set (the bars; a missing or
  // damaged volume is listed and counted there). A volume that cannot be read raises its error
  // under either setting: the records of the table after it would say nothing. A good volume whose
  // payload does not go into the buffer (VolumeOutcome::failed): kStopAtFirst raises its error,
  // kCollectAll hands it to `failed` and goes on. Returns the number of such volumes. Only once.
  size_t Finish(ProblemPolicy policy, const std::function<void(const VolumeToCheck&, std::exception_ptr)>& failed = {});

 private:
  VolumeSet& volumes_;
  const std::vector<VolumeToCheck> list_;
  GroupDecoder decoder_;
};

// The volumes of `group` decoded and taken over at once: GroupDecode(volumes,
// volumes.GroupVolumes(group), ...).Finish(policy, failed).
size_t DecodeGroup(VolumeSet& volumes, int group, const GroupBuffer& buffer, unsigned threads, ProblemPolicy policy,
                   const std::function<void(const VolumeToCheck&, std::exception_ptr)>& failed = {});

}  // namespace tlx::package
