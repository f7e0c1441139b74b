/*
 * Groups neighbouring entries into blocks in one greedy pass over each Variant, never reordering
 * them, and judges from an entry's kind, flags and method whether it may take part.
 */
#include "builder/solid_plan.h"

#include "builder/patch_plan.h"
#include "format/file_table.h"

namespace ferry::builder {

namespace ft = format::file_table;

std::vector<PlannedBlock> PlanSolidBlocks(const std::vector<std::vector<BlockCandidate>>& candidates,
                                          uint64_t limit) {
  std::vector<PlannedBlock> blocks;
  for (size_t v = 0; v < candidates.size(); ++v) {
    bool open = false;  // blocks.back() takes more entries
    for (size_t i = 0; i < candidates[v].size(); ++i) {
      const BlockCandidate& c = candidates[v][i];
      if (!c.may_join) {
        open = false;
        continue;
      }
      // With a limit of 64, sizes 40, 20 and 10 give the blocks {40, 20} and {10}. Only an open
      // block is tested, so a file of 100 still starts a block and fills it alone.
      if (open && blocks.back().size + c.size > limit) open = false;
      if (!open) blocks.push_back(PlannedBlock{v, i, 0, 0});
      blocks.back().entry_count++;
      blocks.back().size += c.size;
      open = true;
    }
  }
  return blocks;
}

bool KindMayJoinBlock(const FileItem& f, Method build_method) {
  if (!CarriesPayloadData(f) || (f.flags & ft::kDownload) || (f.kind & ft::kKindUninstaller)) return false;
  return !f.method || *f.method == build_method;
}

}  // namespace ferry::builder
