// The decoder engines behind stored items, one per method byte the installer was built
// with (zlib, bzip2, LZMA; copy items always). Each stub is built with one set of them:
// FERRY_DECODE_ZLIB, FERRY_DECODE_BZIP2 and FERRY_DECODE_LZMA say which (all three when
// none is defined, as in the native build of the unit tests).
#pragma once
#include <cstdint>

#include "streams/decode.h"

#if !defined(FERRY_DECODE_ZLIB) && !defined(FERRY_DECODE_BZIP2) && !defined(FERRY_DECODE_LZMA)
#define FERRY_DECODE_ZLIB
#define FERRY_DECODE_BZIP2
#define FERRY_DECODE_LZMA
#endif

namespace ferry::stub {

// What one call of an engine achieved.
enum class Step {
  kProgress,
  kEnd,       // the stream ended
  kStalled,   // nothing was consumed or produced
  kError,     // the stream is damaged
  kNoMemory,  // the engine cannot allocate what the stream asks for
};

// An engine is fed input chunk by chunk and produces as much output as there is room.
class Engine {
 public:
  virtual void Feed(uint8_t* input, uint32_t count) = 0;
  virtual uint32_t InputLeft() const = 0;
  virtual Step Run(uint8_t* out, uint32_t space, uint32_t* produced) = 0;
  // Frees what the engine allocated. Returns: false when the engine reports an error.
  virtual bool End() = 0;

 protected:
  ~Engine() = default;
};

// Room for any engine (EngineStorage's size is checked against each one).
struct alignas(8) EngineStorage {
  uint8_t bytes[256];
};

// Starts the engine of `method` for a stream of `coded` bytes inside `storage`. Returns: the engine, or null with
// *status set (kDataError for a method this installer does not decode, kOutOfMemory).
Engine* StartEngine(uint8_t method, uint32_t coded, EngineStorage* storage, DecodeStatus* status);

}  // namespace ferry::stub
