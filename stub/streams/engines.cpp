#include "streams/engines.h"

#include <new>

#include "common/memory.h"
#include "format/byte_reader.h"
#include "format/records.h"

#ifdef FERRY_DECODE_ZLIB
#include <zlib.h>
#endif
#ifdef FERRY_DECODE_BZIP2
#include <bzlib.h>

#include <cstdlib>

// libbz2 built without stdio support calls this when one of its own consistency checks
// fails. Its state cannot be trusted after that, so the program ends at once with the
// exit code of a broken Package. (Defined beside the decoder so that the static link
// always pulls it in.)
extern "C" void bz_internal_error(int error_code) {
  (void)error_code;
  std::_Exit(-1);
}

#ifdef _WIN32
#include "streams/bzip2_tables.h"

// The tables libbz2's decoder reads, which the installer's build of libbz2 leaves out
// (streams/bzip2_tables.h): zeros in the program file, filled before the first decoder.
extern "C" {
uint32_t BZ2_crc32Table[256];
int32_t BZ2_rNums[512];
}
#endif
#endif
#ifdef FERRY_DECODE_LZMA
#include <LzmaDec.h>
#endif

namespace ferry::stub {

// The decoders this installer carries, for the builder (which reads this text to know
// what a stub decodes) and the run log.
const char kDecoderTag[] = "FERRY-DECODERS:"
#if defined(FERRY_DECODE_ZLIB) && defined(FERRY_DECODE_BZIP2) && defined(FERRY_DECODE_LZMA)
                           "zlib,bzip2,lzma";
#elif defined(FERRY_DECODE_ZLIB) && defined(FERRY_DECODE_BZIP2)
                           "zlib,bzip2";
#else
                           "lzma";
#endif

namespace {

// A copy item: its bytes are the data.
class CopyEngine final : public Engine {
 public:
  explicit CopyEngine(uint32_t coded) : left_(coded) {}
  void Feed(uint8_t* input, uint32_t count) override {
    next_ = input;
    count_ = count;
  }
  uint32_t InputLeft() const override { return count_; }
  Step Run(uint8_t* out, uint32_t space, uint32_t* produced) override {
    uint32_t n = count_ < space ? count_ : space;
    for (uint32_t i = 0; i < n; ++i) out[i] = next_[i];
    next_ += n;
    count_ -= n;
    left_ -= n;
    *produced = n;
    if (left_ == 0) return Step::kEnd;
    return n ? Step::kProgress : Step::kStalled;
  }
  bool End() override { return true; }

 private:
  uint8_t* next_ = nullptr;
  uint32_t count_ = 0;
  uint32_t left_;
};

#ifdef FERRY_DECODE_ZLIB
// inflate, fed chunk by chunk without flushing.
class ZlibEngine final : public Engine {
 public:
  DecodeStatus Init() {
    int rc = inflateInit(&stream_);
    if (rc == Z_MEM_ERROR) return DecodeStatus::kOutOfMemory;
    return rc == Z_OK ? DecodeStatus::kOk : DecodeStatus::kDataError;
  }
  void Feed(uint8_t* input, uint32_t count) override {
    stream_.next_in = input;
    stream_.avail_in = count;
  }
  uint32_t InputLeft() const override { return stream_.avail_in; }
  Step Run(uint8_t* out, uint32_t space, uint32_t* produced) override {
    stream_.next_out = out;
    stream_.avail_out = space;
    uint32_t input_before = stream_.avail_in;
    int rc = inflate(&stream_, Z_NO_FLUSH);
    *produced = space - stream_.avail_out;
    if (rc == Z_STREAM_END) return Step::kEnd;
    if (rc == Z_BUF_ERROR) return Step::kStalled;  // no progress was possible
    if (rc == Z_MEM_ERROR) return Step::kNoMemory;
    if (rc != Z_OK) return Step::kError;
    if (*produced == 0 && stream_.avail_in == input_before) return Step::kStalled;
    return Step::kProgress;
  }
  bool End() override { return inflateEnd(&stream_) == Z_OK; }

 private:
  z_stream stream_{};
};
#endif

#ifdef FERRY_DECODE_BZIP2
// BZ2_bzDecompress with verbosity 0 and the normal (not small) memory mode.
class Bzip2Engine final : public Engine {
 public:
  DecodeStatus Init() {
#ifdef _WIN32
    if (BZ2_crc32Table[1] == 0) FillBzip2Tables(BZ2_crc32Table, BZ2_rNums);
#endif
    int rc = BZ2_bzDecompressInit(&stream_, 0, 0);
    if (rc == BZ_MEM_ERROR) return DecodeStatus::kOutOfMemory;
    return rc == BZ_OK ? DecodeStatus::kOk : DecodeStatus::kDataError;
  }
  void Feed(uint8_t* input, uint32_t count) override {
    stream_.next_in = reinterpret_cast<char*>(input);
    stream_.avail_in = count;
  }
  uint32_t InputLeft() const override { return stream_.avail_in; }
  Step Run(uint8_t* out, uint32_t space, uint32_t* produced) override {
    stream_.next_out = reinterpret_cast<char*>(out);
    stream_.avail_out = space;
    uint32_t input_before = stream_.avail_in;
    int rc = BZ2_bzDecompress(&stream_);
    *produced = space - stream_.avail_out;
    if (rc == BZ_STREAM_END) return Step::kEnd;
    if (rc == BZ_MEM_ERROR) return Step::kNoMemory;
    if (rc != BZ_OK) return Step::kError;
    if (*produced == 0 && stream_.avail_in == input_before) return Step::kStalled;
    return Step::kProgress;
  }
  bool End() override { return BZ2_bzDecompressEnd(&stream_) == BZ_OK; }

 private:
  bz_stream stream_{};
};
#endif

#ifdef FERRY_DECODE_LZMA
void* LzmaAllocate(void*, size_t size) {
  void* block = nullptr;
  AllocateBytes(size, &block);
  return block;
}
void LzmaFree(void*, void* block) { FreeBytes(&block); }
ISzAlloc g_lzma_memory = {LzmaAllocate, LzmaFree};

// The LZMA SDK's decoder. The stream starts with its 5 property bytes, which may arrive
// split over input chunks; the dictionary they name is allocated once they are all in.
// A dictionary above the largest a Package may name is a damaged stream.
class LzmaEngine final : public Engine {
 public:
  LzmaEngine() { LzmaDec_Construct(&state_); }
  void Feed(uint8_t* input, uint32_t count) override {
    next_ = input;
    count_ = count;
  }
  uint32_t InputLeft() const override { return count_; }
  Step Run(uint8_t* out, uint32_t space, uint32_t* produced) override {
    *produced = 0;
    if (have_ < format::kLzmaPropertiesSize) return TakeProperties();
    SizeT out_size = space, in_size = count_;
    ELzmaStatus status;
    SRes rc = LzmaDec_DecodeToBuf(&state_, out, &out_size, next_, &in_size, LZMA_FINISH_ANY, &status);
    next_ += in_size;
    count_ -= uint32_t(in_size);
    *produced = uint32_t(out_size);
    if (rc != SZ_OK) return Step::kError;
    if (status == LZMA_STATUS_FINISHED_WITH_MARK) return Step::kEnd;
    return out_size || in_size ? Step::kProgress : Step::kStalled;
  }
  bool End() override {
    LzmaDec_Free(&state_, &g_lzma_memory);
    return true;
  }

 private:
  Step TakeProperties() {
    while (count_ && have_ < format::kLzmaPropertiesSize) {
      properties_[have_++] = *next_++;
      --count_;
    }
    if (have_ < format::kLzmaPropertiesSize) return Step::kStalled;  // wants the next chunk
    if (format::LoadU32(properties_ + 1) > format::kLzmaMaxDictionary) return Step::kError;
    SRes rc = LzmaDec_Allocate(&state_, properties_, format::kLzmaPropertiesSize, &g_lzma_memory);
    if (rc == SZ_ERROR_MEM) return Step::kNoMemory;
    if (rc != SZ_OK) return Step::kError;
    LzmaDec_Init(&state_);
    return Step::kProgress;
  }

  CLzmaDec state_;
  uint8_t* next_ = nullptr;
  uint32_t count_ = 0;
  uint8_t properties_[format::kLzmaPropertiesSize] = {};
  uint32_t have_ = 0;
};
#endif

template <class T>
T* Place(EngineStorage* storage) {
  static_assert(sizeof(T) <= sizeof storage->bytes && alignof(T) <= alignof(EngineStorage));
  return new (storage->bytes) T();
}

}  // namespace

Engine* StartEngine(uint8_t method, uint32_t coded, EngineStorage* storage, DecodeStatus* status) {
  *status = DecodeStatus::kOk;
  switch (method) {
    case format::kMethodCopy:
      static_assert(sizeof(CopyEngine) <= sizeof storage->bytes);
      return new (storage->bytes) CopyEngine(coded);
#ifdef FERRY_DECODE_ZLIB
    case format::kMethodZlib: {
      ZlibEngine* engine = Place<ZlibEngine>(storage);
      *status = engine->Init();
      return *status == DecodeStatus::kOk ? engine : nullptr;
    }
#endif
#ifdef FERRY_DECODE_BZIP2
    case format::kMethodBzip2: {
      Bzip2Engine* engine = Place<Bzip2Engine>(storage);
      *status = engine->Init();
      return *status == DecodeStatus::kOk ? engine : nullptr;
    }
#endif
#ifdef FERRY_DECODE_LZMA
    case format::kMethodLzma: return Place<LzmaEngine>(storage);
#endif
    default:
      *status = DecodeStatus::kDataError;
      return nullptr;
  }
}

}  // namespace ferry::stub
