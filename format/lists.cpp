/*
 * Decodes list bodies and walks their entries. A body must be unscrambled before a ListReader is
 * built on it, because the constructor reads the count at once. The texts returned point into that
 * body.
 */
#include "format/lists.h"

namespace ferry::format::lists {

void Scramble(uint8_t* bytes, size_t size, uint8_t base) {
  // The sum wraps at 8 bits: with base 0x5A, byte 166 is XORed with 0.
  for (size_t i = 0; i < size; ++i) bytes[i] ^= uint8_t(i + base);
}

ListReader::ListReader(const uint8_t* body, size_t size) : reader_(body, size) {
  count_ = reader_.U16();
  if (!reader_.ok()) count_ = 0;
}

bool ListReader::Begin() {
  if (read_ >= count_) return false;
  ++read_;
  return true;
}

bool ListReader::Next(IniEntry* out) {
  if (!Begin()) return false;
  out->flags = reader_.U8();
  out->file = reader_.CString();
  out->section = reader_.CString();
  out->key = reader_.CString();
  out->value = reader_.CString();
  if (reader_.ok() && out->value) return true;
  // Ends the walk for good: if the third of five entries fails, count_ drops to 3, equal to read_,
  // and Begin refuses further calls.
  count_ = read_;
  return false;
}

bool ListReader::Next(RegEntry* out) {
  if (!Begin()) return false;
  out->root = reader_.U32();
  out->flags = reader_.U8();
  out->key = reader_.CString();
  out->name = reader_.CString();
  out->data = reader_.CString();
  if (reader_.ok() && out->data) return true;
  count_ = read_;
  return false;
}

bool ListReader::Next(PatchEntry* out) {
  if (!Begin()) return false;
  out->offset = reader_.U32();
  out->pattern_length = reader_.U32();
  reader_.Skip(5);
  out->file = reader_.CString();
  out->text = reader_.CString();
  out->pattern = reader_.Bytes(out->pattern_length);
  // An empty pattern is valid, even with a null pointer.
  if (reader_.ok() && out->text && (out->pattern || out->pattern_length == 0)) return true;
  count_ = read_;
  return false;
}

}  // namespace ferry::format::lists
