// The installer programs by the decoders they carry, and the choice of the smallest one
// that decodes a Package. A stub names its decoders in the ASCII text
// "FERRY-DECODERS:" followed by their names, comma-separated, and a NUL (for example
// "FERRY-DECODERS:zlib,bzip2"); such a stub also copies copy items. A stub without
// the text decodes zlib and bzip2 and no copy items.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "builder/model.h"

namespace ferry::builder {

// Decoder bits, one per method byte (format/records.h StoredMethod).
namespace decoders {
inline constexpr uint32_t kCopy = 1u << 0;
inline constexpr uint32_t kZlib = 1u << 1;
inline constexpr uint32_t kBzip2 = 1u << 2;
inline constexpr uint32_t kLzma = 1u << 3;
}  // namespace decoders

inline constexpr char kDecodersText[] = "FERRY-DECODERS:";

// The decoder bit of a method byte (0 for bytes that name no method).
uint32_t DecoderOf(uint8_t method_byte);

// What a stub decodes, from its decoder text. Throws std::runtime_error when the text
// names a decoder this builder does not know or has no NUL within 64 bytes.
uint32_t StubDecoders(const std::vector<uint8_t>& stub);

// Whether the stub carries the decoder text at all.
bool HasDecoderText(const std::vector<uint8_t>& stub);

// "copy, zlib, bzip2, lzma", the names of the bits set.
std::string DecoderNames(uint32_t mask);

struct StubCandidate {
  std::filesystem::path path;
  std::vector<uint8_t> bytes;
  uint32_t decoders = 0;
};

// The smallest candidate that decodes everything in `needed`; ties go to the earlier
// one. Throws std::runtime_error naming what each candidate lacks when none does.
const StubCandidate& ChooseStub(const std::vector<StubCandidate>& candidates, uint32_t needed);

// ChooseStub, except that a stub the user named (`named`: --stub, FERRY_STUB, the one
// stub given to BuildPackage) is taken as it is, or refused naming what it lacks.
const StubCandidate& PickStub(const std::vector<StubCandidate>& stubs, bool named, uint32_t needed);

// "ferry-stub.exe (copy, zlib, bzip2)": the stub's file name and its decoders.
std::string StubLabel(const StubCandidate& stub);

// `auto` as the stubs at hand allow it: kAutoWithoutLzma when none decodes LZMA; any
// other method as it is.
Method AutoForStubs(Method method, const std::vector<StubCandidate>& stubs);

// Applies AutoForStubs to the build's method and to every file's own.
void KeepAutoToStubs(const std::vector<StubCandidate>& stubs, Model& model, Method& build_method);

// The file names of the stubs, one per decoder set, looked for side by side.
inline const char* const kStubNames[] = {"ferry-stub.exe", "ferry-stub-lzma.exe", "ferry-stub-all.exe"};

}  // namespace ferry::builder
