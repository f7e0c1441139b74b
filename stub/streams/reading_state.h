// The payload reader's state: where reading stands in the source file and its volumes.
// Written by streams/ alone; higher layers read it.
#pragma once
#include <cstdint>
#include "common/text.h"

namespace ferry::stub {

// A payload offset counts from the first payload byte of the source file on through
// the volume files setup.D01, setup.D02, ... beside it, as if they were one stream.
// Written by streams/volumes_win.cpp and decode_win.cpp only.
struct ReadingState {
  void* payload_source = nullptr;     // HANDLE payload bytes are read from; null: none
  // The file payload_source reads: the source file from OpenPayloadSource on, then each
  // volume in turn as reading moves on to it.
  char volume_path[kPath] = {};
  uint32_t payload_start = 0;         // file position of payload offset 0 in the source
  uint32_t payload_size = 0;          // payload bytes inside the source file
  uint32_t earlier_volume_bytes = 0;  // payload bytes of the volumes before the current
  uint32_t bytes_left_in_volume = 0;  // payload bytes from the file position to the end
  uint32_t current_volume_size = 0;   // payload bytes of the current volume
  int volume_number = 0;              // 0 while reading the source file, then k
  bool volume_missing = false;        // the next volume could not be opened
  int32_t pump_countdown = 0;         // see PumpCountdownExpired
  // Set by the engine in relaunch mode: asks for the disk of volume `number`; true to
  // look again, false when the user gave up. Null: a missing volume fails at once.
  bool (*ask_for_disk)(int number) = nullptr;
};

extern ReadingState g_reading;

}  // namespace ferry::stub
