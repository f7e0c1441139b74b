// The markup parser over arbitrary texts, with and without double-byte lead bytes, and
// the link list it builds looked up at every position.
#include <cstdint>
#include <string>

#include "wizard/markup.h"

namespace {

bool OddLeadByte(unsigned char byte) { return byte >= 0x81 && byte <= 0x9F; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ferry::stub;
  std::string text(reinterpret_cast<const char*>(data), size);  // cut at the first NUL
  for (int variant = 0; variant < 2; ++variant) {
    MarkupPositions positions;
    positions.line_break_is_one = variant == 1;
    if (variant == 1) positions.lead_byte = OddLeadByte;
    MarkupText out;
    if (!ParseMarkup(text.c_str(), positions, &out)) continue;
    for (size_t r = 0; r < out.run_count; ++r) FormatOfRun(out.runs.get()[r]);
    if (out.link_count == 0) continue;
    for (int32_t p = -1; p <= int32_t(out.plain_length) + 1; ++p) {
      if (const char* target = FindTargetInList(out.links.get(), p)) {
        char extension[5];
        LinkExtension(target, extension);
      }
    }
  }
  return 0;
}
