// The reading state shared by the decoders and the disk volumes: where payload data
// comes from, which volume it is, and how much of it the current volume still holds.
// A payload offset counts from the first payload byte of the source file on through
// the volume files setup.D01, setup.D02, ... beside it, as if they were one stream.
#pragma once
#include <cstdint>

namespace ferry::stub {

struct ReadingState {
  void* payload_source = nullptr;     // HANDLE from which payload data is read; null: none
  uint32_t bytes_left_in_volume = 0;  // payload bytes from the file position to the end
  int32_t pump_countdown = 0;         // see PumpCountdownExpired
  int volume_number = 0;              // 0 while reading the source file, then k
  uint32_t current_volume_size = 0;   // payload bytes of the current volume
  bool volume_missing = false;        // the next volume could not be opened
};

extern ReadingState g_reading;

// Opens the package path (the source file) as the payload source at the first payload
// byte, as volume 0 with the payload size the EndRecord announced. False when it cannot
// be opened.
bool OpenPayloadSource();

// Called by ReadStored when the current volume has no payload bytes left: opens the
// next volume, stores its handle in *source and in the payload source, and sets the
// bytes left. False when no next volume can be opened (reading then fails); in
// relaunch mode the user is asked for the disk first and may give up (install error 15,
// the installation stopped).
bool OpenNextVolume(void** source);

// Positions the payload source at payload offset `offset`, opening later volumes as
// needed. Returns an install error code: 0, 15 (the user gave up at a disk prompt) or
// 18 (a volume is missing; the error detail is its path).
int SeekPayload(uint32_t offset);

// Cancels the installation (the page result became Exit: Cancel on the Installing page,
// or giving up at a disk prompt): closes and forgets the payload source and the download
// connection, marks the installation cancelled (a decoding in progress then stops
// without an error) and clears the in-progress flag so that no further install steps
// are called.
void StopInstall();

// Closes and forgets the payload source once the loop has ended.
void ClosePayloadSource();

}  // namespace ferry::stub
