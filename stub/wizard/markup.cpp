#include "wizard/markup.h"

#include <cstring>

#include "common/state.h"
#include "format/markup.h"

namespace ferry::stub {

LinkTable g_link_table;
namespace {

namespace fm = format::markup;
using fm::kTags;

constexpr int32_t kNotOpen = -1;
constexpr int32_t kListEnd = -1;

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Returns: the length of `tag` when `at` starts with it, else 0. Stops at the input's
// NUL, which matches no tag character.
size_t Match(const char* at, const char* tag) {
  size_t i = 0;
  for (; tag[i] != '\0'; ++i) {
    if (Lower(at[i]) != tag[i]) return 0;
  }
  return i;
}

// Bytes one link entry takes: the position and the padded text.
size_t EntrySize(size_t target_length) { return 4 + ((target_length + 4) & ~size_t(3)); }

class Parser {
 public:
  Parser(const MarkupPositions& positions, MarkupText* out, size_t run_capacity,
         size_t link_capacity)
      : positions_(positions), out_(out), run_capacity_(run_capacity),
        link_capacity_(link_capacity) {
    for (int32_t& open : open_) open = kNotOpen;
  }

  void Run(const char* p) {
    while (*p != '\0') {
      if (*p != '<') {
        Append(*p++);
        continue;
      }
      const char* after = Tag(p);
      if (after != nullptr) {
        p = after;
      } else {
        Append('<');  // the rest of an unrecognised tag is ordinary text
        ++p;
      }
    }
    for (uint32_t row = 0; row < fm::kRowCount; ++row) {
      if (open_[row] != kNotOpen) Close(row);
    }
    out_->plain.get()[out_->plain_length] = '\0';
    if (out_->link_count > 0) StoreI32(out_->links.get() + link_used_, kListEnd);
  }

 private:
  // Returns: the input after the tag at `p`, or null when none is recognised there.
  const char* Tag(const char* p) {
    for (uint32_t row = 0; row < fm::kRowCount; ++row) {
      if (size_t n = Match(p, kTags[row].open)) return Open(row, p + n);
      size_t n = Match(p, kTags[row].close);
      if (n != 0 && open_[row] != kNotOpen) {
        Close(row);
        return p + n;
      }
    }
    return nullptr;
  }

  const char* Open(uint32_t row, const char* p) {
    if (open_[row] == kNotOpen) open_[row] = int32_t(position_);
    if (row == fm::kLink) {
      target_ = p;
      while (*p != '\0' && *p != '>') ++p;
      target_length_ = size_t(p - target_);
      if (*p == '>') ++p;
    } else if (row == fm::kFontSize) {
      uint32_t size = 0;
      for (; *p != '\0' && *p != '>'; ++p) {
        if (*p < '0' || *p > '9') continue;
        uint32_t digit = uint32_t(*p - '0');
        size = size > (kMarkupMaxFontSize - digit) / 10 ? kMarkupMaxFontSize
                                                        : size * 10 + digit;
      }
      font_size_ = size;
      if (*p == '>') ++p;
    }
    return p;
  }

  void Close(uint32_t row) {
    uint32_t start = uint32_t(open_[row]);
    if (out_->run_count < run_capacity_) {
      out_->runs.get()[out_->run_count++] = MarkupRun{row, start, position_, font_size_};
    }
    if (row == fm::kLink && target_length_ > 0) {
      AddLink(int32_t(start));
      target_length_ = 0;
    }
    open_[row] = kNotOpen;
  }

  void AddLink(int32_t start) {
    size_t size = EntrySize(target_length_);
    // Room for this entry and the list's end (ParseMarkup sizes the block so that it
    // always fits; the test keeps a miscount from ever writing past it).
    if (link_used_ + size + 4 > link_capacity_) return;
    uint8_t* entry = out_->links.get() + link_used_;
    StoreI32(entry, start);
    std::memset(entry + 4, 0, size - 4);
    std::memcpy(entry + 4, target_, target_length_);
    link_used_ += size;
    ++out_->link_count;
  }

  static void StoreI32(uint8_t* at, int32_t value) { std::memcpy(at, &value, 4); }

  // Appends one byte of plain text and advances the position as the control counts it.
  void Append(char c) {
    out_->plain.get()[out_->plain_length++] = c;
    bool counts = true;
    if (trail_expected_) {
      counts = false;
      trail_expected_ = false;
    } else if (c == '\n' && previous_ == '\r' && positions_.line_break_is_one) {
      counts = false;
    } else if (positions_.utf16_units && ((unsigned char)c & 0xC0) == 0x80) {
      counts = false;
    } else if (positions_.lead_byte != nullptr && positions_.lead_byte((unsigned char)c)) {
      trail_expected_ = true;
    }
    previous_ = c;
    if (counts) position_ += positions_.utf16_units && (unsigned char)c >= 0xF0 ? 2 : 1;
  }

  const MarkupPositions& positions_;
  MarkupText* out_;
  size_t run_capacity_;
  size_t link_capacity_;
  size_t link_used_ = 0;
  int32_t open_[fm::kRowCount];
  uint32_t position_ = 0;  // the plain text's length as the control counts it
  uint32_t font_size_ = 0;
  const char* target_ = nullptr;  // the pending link target, in the input
  size_t target_length_ = 0;
  char previous_ = '\0';
  bool trail_expected_ = false;
};

}  // namespace

MarkupFormat FormatOfRun(const MarkupRun& run) {
  // By row: the effect rows up to the link, the colour rows from black on.
  static constexpr uint32_t kEffects[fm::kLink + 1] = {kFormatBold, kFormatItalic, kFormatUnderline,
                                                       kFormatStrikeOut, kFormatLink};
  static constexpr uint32_t kColors[fm::kRowCount - fm::kBlack] = {0x000000, 0xFFFFFF, 0x0000FF,
                                                                   0x00FF00, 0xFF0000};
  MarkupFormat format;
  if (run.row <= fm::kLink) {
    format.mask = format.effects = kEffects[run.row];
  } else if (run.row == fm::kFontSize) {
    format.mask = kFormatSize;
    uint32_t size = run.font_size < kMarkupMaxFontSize ? run.font_size : kMarkupMaxFontSize;
    format.height = int32_t(size * 20);
  } else if (run.row < fm::kRowCount) {
    format.mask = kFormatColor;
    format.color = kColors[run.row - fm::kBlack];
  }
  return format;
}

bool ParseMarkup(const char* text, const MarkupPositions& positions, MarkupText* out) {
  if (text == nullptr) text = "";
  size_t length = std::strlen(text);
  if (length > kMarkupMaxInput) return false;
  size_t tags = 0;  // every tag starts with '<'
  for (const char* p = text; (p = std::strchr(p, '<')) != nullptr; ++p) ++tags;
  // A link entry takes at most its target's length + 8 bytes, and its "<link=...>" tag
  // at least the target's length + 6 input bytes; the list ends with 4 more.
  size_t link_capacity = length + 2 * tags + 4;
  if (!out->plain.Allocate(length + 1) || !out->runs.Allocate(tags * sizeof(MarkupRun)) ||
      !out->links.Allocate(link_capacity)) {
    return false;
  }
  Parser(positions, out, tags, link_capacity).Run(text);
  return true;
}

const char* FindTargetInList(const uint8_t* list, int32_t position) {
  if (list == nullptr) return nullptr;
  for (;;) {
    int32_t start;
    std::memcpy(&start, list, 4);
    if (start == kListEnd) return nullptr;
    const char* target = reinterpret_cast<const char*>(list + 4);
    if (start == position) return target;
    list += EntrySize(std::strlen(target));
  }
}

void LinkExtension(const char* text, char out[5]) {
  size_t length = std::strlen(text);
  const char* extension = ".htm";
  if (length >= 4 && text[length - 4] == '.') extension = text + length - 4;
  std::memcpy(out, extension, 4);
  out[4] = '\0';
}

void StoreLinkList(const void* control, uint8_t* list) {
  LinkTableSlot* free_slot = nullptr;
  for (LinkTableSlot& slot : g_link_table.slots) {
    if (control != nullptr && slot.control == control) {
      Free(&slot.links);
      slot.links = list;
      if (list == nullptr) slot.control = nullptr;
      return;
    }
    if (free_slot == nullptr && slot.control == nullptr) free_slot = &slot;
  }
  if (list == nullptr) return;
  if (control == nullptr || free_slot == nullptr) {
    Free(&list);
    return;
  }
  free_slot->control = control;
  free_slot->links = list;
}

const char* FindLinkTarget(const void* control, int32_t position) {
  if (control == nullptr) return nullptr;
  for (const LinkTableSlot& slot : g_link_table.slots) {
    if (slot.control == control) return FindTargetInList(slot.links, position);
  }
  return nullptr;
}

void ClearLinkTable() {
  for (LinkTableSlot& slot : g_link_table.slots) {
    Free(&slot.links);
    slot.control = nullptr;
  }
}

}  // namespace ferry::stub
