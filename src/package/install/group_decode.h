// The one loop that decodes a volume group into its install buffer, for the install step and the
// check of a medium alike: the volumes decoded (volume_pipeline.h) and each recorded in the volume
// set in order, so that the bars, the error list and the log are the same for both.
#pragma once
#include <cstddef>
#include <exception>
#include <functional>

#include "package/buffer/install_buffer_reader.h"
#include "package/volumes/volume_pipeline.h"
#include "package/volumes/volume_set.h"

namespace tlx::package {

// Decodes the volumes of `group` into `buffer` on `threads` threads (0: DefaultDecodeThreads()) and
// records each in `volumes` in volume order (the bars; a missing or damaged volume is listed and
// counted there). A volume that cannot be read raises its error under either setting: the records
// of the table after it would say nothing. A good volume whose payload does not go into the buffer
// (VolumeOutcome::failed): kStopAtFirst raises its error, kCollectAll hands it to `failed` and goes
// on. Returns the number of such volumes.
size_t DecodeGroup(VolumeSet& volumes, int group, const GroupBuffer& buffer, unsigned threads, ProblemPolicy policy,
                   const std::function<void(const VolumeToCheck&, std::exception_ptr)>& failed = {});

}  // namespace tlx::package
