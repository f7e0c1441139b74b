/*
 * Serialises three kinds of lists into byte vectors and scrambles each before handing it over.
 * Each list builder writes a u16 entry count, then the entries with their fixed-width fields ahead
 * of the texts, and ends in Finish, which scrambles the whole body, count included, with that
 * list's own base constant.
 */
#include "format/lists_writer.h"

#include "format/byte_writer.h"
#include "format/lists.h"

namespace ferry::format::lists {

namespace {

std::vector<uint8_t> Finish(ByteWriter& out, uint8_t base) {
  std::vector<uint8_t> body = out.Take();
  Scramble(body.data(), body.size(), base);
  return body;
}

}  // namespace

std::vector<uint8_t> IniListBody(const std::vector<IniValue>& values) {
  ByteWriter out;
  out.U16(uint16_t(values.size()));
  for (const IniValue& v : values) {
    out.U8(v.flags);
    out.CString(v.file);
    out.CString(v.section);
    out.CString(v.key);
    out.CString(v.value);
  }
  return Finish(out, kIniListBase);
}

std::vector<uint8_t> RegValuesBody(const std::vector<RegValue>& values) {
  ByteWriter out;
  out.U16(uint16_t(values.size()));
  for (const RegValue& v : values) {
    out.U32(v.root);
    out.U8(v.flags);
    out.CString(v.key);
    out.CString(v.name);
    out.CString(v.data);
  }
  return Finish(out, kRegValuesBase);
}

std::vector<uint8_t> FilePatchesBody(const std::vector<FilePatch>& patches) {
  ByteWriter out;
  out.U16(uint16_t(patches.size()));
  for (const FilePatch& p : patches) {
    out.U32(p.offset);
    // The pattern's length goes ahead because its bytes, written raw after the texts, have no
    // terminator and may hold zeros.
    out.U32(uint32_t(p.pattern.size()));
    out.Zeros(5);
    out.CString(p.file);
    out.CString(p.text);
    out.Bytes(p.pattern);
  }
  return Finish(out, kFilePatchesBase);
}

}  // namespace ferry::format::lists
