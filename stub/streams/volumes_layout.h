// Where a payload offset lies when the payload continues over volume files: the names
// of the volumes beside the source file and the offset arithmetic. Portable.
#pragma once
#include <cstddef>
#include <cstdint>

namespace ferry::stub {

// Rewrites `path` (the package path) in place to the name of volume `number` (1, 2,
// ...): its extension replaced by ".D" and the number in at least two digits
// ("setup.exe" -> "setup.D01"); a path without an extension gets the suffix appended.
// Returns: false (path unchanged) when the name would not fit.
bool MakeVolumeName(char* path, size_t capacity, int number);

// File position of payload offset `offset` inside the current volume, given the sizes
// of the volumes before it. Volume 0 is the source file, whose payload starts at
// `payload_start`; later volumes start their payload after their u32 size.
inline uint32_t VolumeFilePosition(int volume, uint32_t payload_start, uint32_t offset,
                                   uint32_t earlier_volume_bytes) {
  uint32_t inside = offset - earlier_volume_bytes;
  return volume == 0 ? payload_start + inside : 4 + inside;
}

}  // namespace ferry::stub
