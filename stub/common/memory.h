// Memory primitives of the stub: allocation retries once after compacting the heap, and
// freeing clears the reference so that freeing twice is harmless. Portable.
#pragma once
#include <cstddef>

namespace ferry::stub {

// malloc(size) (calloc when zeroed); on failure the heap is compacted and the call tried
// once more. A size of 0 still yields a block. Stores the block (or null) in *out.
// Returns: true on success.
bool AllocateBytes(size_t size, void** out);
bool AllocateZeroedBytes(size_t size, void** out);
// Frees *ref when it holds a block and sets it to null.
void FreeBytes(void** ref);

template <class T>
bool Allocate(size_t size, T** out) {
  void* block = nullptr;
  bool ok = AllocateBytes(size, &block);
  *out = static_cast<T*>(block);
  return ok;
}

template <class T>
bool AllocateZeroed(size_t size, T** out) {
  void* block = nullptr;
  bool ok = AllocateZeroedBytes(size, &block);
  *out = static_cast<T*>(block);
  return ok;
}

template <class T>
void Free(T** ref) {
  void* block = *ref;
  FreeBytes(&block);
  *ref = nullptr;
}

// Owns one block from Allocate or AllocateZeroed and frees it when the scope ends.
template <class T>
class HeapBlock {
 public:
  HeapBlock() = default;
  HeapBlock(const HeapBlock&) = delete;
  HeapBlock& operator=(const HeapBlock&) = delete;
  ~HeapBlock() { Free(&block_); }
  // Returns: true when a block of `size` bytes is held (any earlier one is freed).
  bool Allocate(size_t size) {
    Free(&block_);
    return ::ferry::stub::Allocate(size, &block_);
  }
  bool AllocateZeroed(size_t size) {
    Free(&block_);
    return ::ferry::stub::AllocateZeroed(size, &block_);
  }
  T* get() const { return block_; }
  // Hands the block to the caller, who frees it.
  T* release() {
    T* block = block_;
    block_ = nullptr;
    return block;
  }

 private:
  T* block_ = nullptr;
};

}  // namespace ferry::stub
