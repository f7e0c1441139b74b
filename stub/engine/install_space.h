// The space estimate behind CheckDiskSpace: every file rounded up to whole clusters,
// what an existing file already occupies subtracted, and the largest file counted once
// more as room for the temporary copy every file passes through. Portable arithmetic.
#pragma once
#include <cstdint>

namespace ferry::stub {

// `cluster_bytes` is a power of two, as clusters are on every file system Windows uses
// (GetFreeSpace rounds a figure that is not up to the next one).
inline uint64_t RoundToCluster(uint64_t size, uint64_t cluster_bytes) {
  if (cluster_bytes == 0) return size;
  return (size + cluster_bytes - 1) & ~(cluster_bytes - 1);
}

class SpaceTally {
 public:
  // `cluster_kb`: a power of two (see RoundToCluster).
  explicit SpaceTally(uint32_t cluster_kb) : cluster_(uint64_t(cluster_kb) * 1024) {}

  // A file of `size` bytes; `existing` is the size of the file it replaces, or negative
  // when there is none.
  void Add(uint64_t size, int64_t existing) {
    uint64_t rounded = RoundToCluster(size, cluster_);
    if (rounded > largest_) largest_ = rounded;
    uint64_t occupied = existing < 0 ? 0 : RoundToCluster(uint64_t(existing), cluster_);
    if (rounded > occupied) total_ += rounded - occupied;
  }

  // A file whose destination cannot be resolved: only its room as a temporary copy.
  void NoteLargest(uint64_t size) {
    uint64_t rounded = RoundToCluster(size, cluster_);
    if (rounded > largest_) largest_ = rounded;
  }

  uint64_t NeededKb() const { return (total_ + largest_) / 1024; }

  // `free_kb` as GetFreeSpace gives it: -1 (no figure) never fails the test.
  bool NotEnough(int64_t free_kb) const { return free_kb >= 0 && NeededKb() >= uint64_t(free_kb); }

 private:
  uint64_t cluster_;
  uint64_t total_ = 0;
  uint64_t largest_ = 0;
};

}  // namespace ferry::stub
