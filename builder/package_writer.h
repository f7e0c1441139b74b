// Lays a Model out as setup.exe: the stub, the marker, the records, the EndRecord and
// the payload, and the volume files when the payload is split.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "builder/model.h"
#include "builder/solid_plan.h"
#include "builder/stub_choice.h"
#include "format/records.h"

namespace ferry::builder {

struct BuildOptions {
  std::vector<uint8_t> stub;  // the installer program
  // Ferry's uninstaller, for the variants whose uninstaller names no image of its own.
  std::vector<uint8_t> uninstaller;
  Method method = Method::kAuto;
  bool solid = false;          // solid blocks (solid_plan.h)
  uint64_t solid_block_limit = kSolidBlockLimit;  // smaller in tests
  uint32_t lzma_dictionary = format::kLzmaMaxDictionary;  // the largest an LZMA item gets
  unsigned threads = 0;        // 0: one per core
  bool progress = true;        // a progress line on stderr while compressing
  // When set, picks the installer program once the Package's decoders are known (a
  // Decoders mask, stub_choice.h), in place of `stub`; throws when none fits.
  std::function<std::vector<uint8_t>(uint32_t decoders)> choose_stub;
};

// A downloaded part: one entry's stored item, named by its payload offset.
struct DownloadPart {
  uint32_t payload_offset = 0;
  std::vector<uint8_t> stored;
};

// How one entry went into the Package, for `ferry build --verbose`.
struct EntryReport {
  size_t variant = 0;
  std::string name;
  uint64_t size = 0;    // the file's bytes (0 when none are stored)
  uint64_t stored = 0;  // the bytes it adds: 0 when it shares another entry's data
  std::string how;      // "zlib", "bzip2", "lzma", "copy", "stored", "patch", "shared", "download",
                        // "block N", "folder", "source-copy", ...
};

// One solid block, for `ferry build --verbose`.
struct BlockReport {
  size_t variant = 0;
  size_t number = 0;  // 1, 2, ... through the Package
  size_t entries = 0;
  uint64_t size = 0;    // decoded bytes
  uint64_t stored = 0;  // the stored item's bytes
  std::string how;      // the stored item's method
};

struct BuildResult {
  std::vector<uint8_t> installer;                 // stub + Package + first payload part
  std::vector<std::vector<uint8_t>> volumes;      // setup.D01, setup.D02, ... (u32 size + bytes)
  std::vector<DownloadPart> parts;                // entries with the download flag
  std::string download_location;                  // where the installer fetches them
  uint64_t payload_size = 0;
  size_t file_count = 0;
  size_t patch_count = 0;   // entries stored as patches
  size_t shared_count = 0;  // entries sharing another entry's stored data
  size_t variant_count = 0;
  uint64_t source_bytes = 0;  // the bytes of every entry's file, counted per entry
  uint32_t decoders = 0;      // what the Package's items need (a Decoders mask, stub_choice.h)
  std::vector<EntryReport> entries;
  std::vector<BlockReport> blocks;
  std::vector<std::string> warnings;  // what was built, but not as the vendor may expect
};

// Throws std::runtime_error naming the file at fault. With `stub` (no choose_stub),
// `auto` keeps to the methods that stub decodes (stub_choice.h KeepAutoToStubs).
BuildResult BuildPackage(const Model& model, const BuildOptions& options);

// A build for the installer programs at hand (stub_choice.h): `auto` keeps to what they
// decode, an lzma build that none of them decodes stops before compressing, and the
// smallest that decodes the Package goes in front (a `named` one must decode it). LZMA
// also brings a larger program: a small auto build that used it is built again without
// it, and the smaller installer is kept. Returns the build and the label of its stub.
struct StubbedBuild {
  BuildResult result;
  std::string stub;  // StubLabel of the stub in front
};
StubbedBuild BuildWithStubs(const Model& model, const BuildOptions& options,
                            const std::vector<StubCandidate>& stubs, bool named);

// Auto builds whose installer stays below this are tried without LZMA as well: above it
// LZMA's saving outweighs a few kilobytes of program.
inline constexpr uint64_t kAutoRetryBelow = uint64_t(1) << 20;

// Writes the installer to `output` and its volumes beside it (output's extension
// replaced by .D01, .D02, ...); removes stale volumes of an earlier build. Downloaded
// parts go into PartsFolder(output), named as the installer asks for them, ready to be
// put at the download location; stale parts of an earlier build are removed.
void WriteBuild(const BuildResult& result, const std::filesystem::path& output);

// The folder the downloaded parts of `installer` are written to: "<stem>-parts" beside it.
std::filesystem::path PartsFolder(const std::filesystem::path& installer);

// The file name of a part at the download location: the location's last path segment
// (after its last '/' or '\', often empty) followed by "<offset>.bin".
std::string PartFileName(const std::string& download_location, uint32_t payload_offset);

// Volume files .D01 to .D9999: the builder writes no more, the reader looks no further.
inline constexpr int kMaxVolumes = 9999;

// The name of volume k (1, 2, ...) of `installer`.
std::filesystem::path VolumePath(const std::filesystem::path& installer, int k);

// Checks the stub: below the size ceiling, without a marker of its own, and with the one
// slot for its execution level (execution_level.h).
void CheckStub(const std::vector<uint8_t>& stub);

}  // namespace ferry::builder
