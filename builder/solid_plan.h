// Solid blocks: which FileTable entries share one stored item. Per Variant, in FileTable
// order, runs of entries that may go into a block become blocks; any other entry ends
// the run, so the payload stays in FileTable order (a Package split into volumes is read
// forward). A block also ends before the entry that would take it past the size limit;
// a file larger than the limit is a block of its own.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "builder/model.h"

namespace ferry::builder {

// About what one LZMA dictionary holds: a block's files are all within reach of each
// other, and a build has blocks to run in parallel once its payload passes this size.
inline constexpr uint64_t kSolidBlockLimit = uint64_t(64) << 20;

// What the planner knows of one FileTable entry.
struct BlockCandidate {
  bool may_join = false;  // its data may go into a block
  uint64_t size = 0;      // the file's bytes
};

struct PlannedBlock {
  size_t variant = 0;
  size_t first_entry = 0;
  size_t entry_count = 0;
  uint64_t size = 0;  // the decoded bytes, as planned
};

// The blocks of every Variant (`candidates[v]` is Variant v's FileTable), in Variant and
// FileTable order.
std::vector<PlannedBlock> PlanSolidBlocks(const std::vector<std::vector<BlockCandidate>>& candidates,
                                          uint64_t limit = kSolidBlockLimit);

// Whether the entry's own kind allows it into a block: its data goes into the payload
// (not a folder, external file, source copy or downloaded part), it is not the
// uninstaller, and it names no method other than the build's. Patch entries, their
// bases and incompressible files are left out by the writer, which knows them.
bool KindMayJoinBlock(const FileItem& f, Method build_method);

}  // namespace ferry::builder
