// The payload source: where payload data comes from, which volume it is, and how much
// of it the current volume still holds (g_reading in common/state.h). The payload
// continues from the source file into setup.D01, setup.D02, ... beside it.
#pragma once
#include <cstdint>

#include "common/state.h"

namespace ferry::stub {

enum class PayloadStatus {
  kOk,
  kMissingVolume,  // a volume cannot be opened (its path is in volume_path)
  kGaveUp,         // the user gave up at the disk prompt
};

// Opens `path` as the payload source at the first payload byte (`payload_start`), as
// volume 0 holding `payload_size` payload bytes.
// Returns: false when it cannot be opened.
bool OpenPayloadSource(const char* path, uint32_t payload_start, uint32_t payload_size);

// Called when the current volume has no payload bytes left: opens the next volume,
// stores its handle in *source and in the payload source, and sets the bytes left. When
// the volume is missing and g_reading.ask_for_disk is set, the user is asked for the
// disk until it is there or they give up.
// Returns: kOk, kMissingVolume or kGaveUp.
PayloadStatus OpenNextVolume(void** source);

// Positions the payload source at payload offset `offset`, opening later volumes as
// needed. Returns: kOk, kMissingVolume or kGaveUp.
PayloadStatus SeekPayload(uint32_t offset);

// Closes and forgets the payload source; reading from it fails from then on.
void ClosePayloadSource();

}  // namespace ferry::stub
