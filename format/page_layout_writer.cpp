// The builder's half of the page layout records, in its own file so that the installer,
// which only reads them, never links the writer and the C++ library it brings.
#include "format/page_layout.h"

namespace ferry::format::page_layout {

void WriteControlRecord(ByteWriter& out, const ControlRecord& c) {
  out.U16(c.kind);
  out.U16(c.id);
  out.U32(c.style);
  out.U32(c.ex_style);
  out.U32(c.flags);
  out.I32(c.left);
  out.I32(c.top);
  out.I32(c.right);
  out.I32(c.bottom);
}

}  // namespace ferry::format::page_layout
