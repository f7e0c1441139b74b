/*
 * Builds one tree of nodes describing a whole Package and prints it as JSON or as text.
 * PrintInspection drives it: record bodies become nodes through small functions per record type,
 * and the payload is read only to name the methods of stored items. Damaged input is expected, so
 * a part that does not fit its record becomes an "error" field or a note in parentheses while the
 * rest is still printed. Entry names of all variants are collected before the first file table is
 * described, because patches and shared data refer to entries elsewhere. One map of payload
 * offsets is carried through the variants in order.
 */
#include "builder/inspect.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "builder/architecture.h"
#include "builder/compress.h"
#include "builder/inspect_languages.h"
#include "format/product.h"
#include "builder/layouts.h"
#include "builder/names.h"
#include "builder/scope.h"
#include "builder/tree_printer.h"
#include "format/byte_reader.h"
#include "format/file_table.h"
#include "format/lists.h"
#include "format/page_layout.h"
#include "format/records.h"
#include "format/registry_view.h"
#include "format/setup_header.h"
#include "format/variant_table.h"

namespace ferry::builder {
namespace {

namespace sh = format::setup_header;
namespace vt = format::variant_table;
namespace ft = format::file_table;
using format::LoadU32;

using tree::Hex;
using tree::Node;

// Two steps: the four bytes at `field` hold an offset, and the text lies at that offset in the
// same record. A field or an offset outside the record gives "", so the printout shows damaged and
// empty texts alike.
std::string Text(const RecordView& r, uint32_t field) {
  if (!format::RangeInside(r.body.size(), field, 4)) return "";
  const char* t = format::TextAt(r.body.data(), r.body.size(), LoadU32(r.body.data() + field));
  return t ? t : "";
}

// A field outside the record reads as 0. Callers can therefore ask for a field without a size test
// of their own, but cannot tell a missing field from a stored zero.
uint32_t U32(const RecordView& r, uint32_t field) {
  return format::RangeInside(r.body.size(), field, 4) ? LoadU32(r.body.data() + field) : 0;
}

// "UTF-8", or "ANSI (code page N)" from the SetupHeader's record of it (0: 1252).
std::string TextsOf(uint32_t options, uint32_t code_page) {
  if (options & format::setup_header::kUtf8Texts) return "UTF-8";
  return "ANSI (code page " + std::to_string(code_page == 0 ? 1252 : code_page) + ")";
}

Node Records(const PackageView& p) {
  Node list = Node::Array();
  for (const RecordView& r : p.records) {
    Node n;
    const char* name = format::RecordTypeName(r.type);
    // A type without a known name is still listed, by its number in hex, so that no record drops
    // out of the list.
    n.Add("type", Node::Str(name ? name : Hex(r.type)));
    n.Add("offset", Node::Num(r.offset));
    n.Add("flags", Node::Num(r.flags));
    n.Add("size", Node::Size(r.size));
    n.Add("decoded_size", Node::Size(r.decoded_size));
    if (r.flags & format::kRecordCompressed) n.Add("method", Node::Str(MethodName(r.method)));
    list.items.push_back(std::move(n));
  }
  return list;
}

// Reads a 60-byte LOGFONTA that starts at `at`: numbers first, then the face name in bytes 28 to
// 59. Nothing here tests the range, so the caller must have checked the record's size. In the
// background style the font starts at 12, and 12 + 60 is exactly the 72 bytes required there.
Node FontNode(const RecordView& r, uint32_t at) {
  Node f;
  const uint8_t* b = r.body.data() + at;
  // One byte more than the field and filled with zeros: a face name that uses all 32 bytes has no
  // end of its own.
  char face[33] = {};
  std::memcpy(face, b + 28, 32);
  f.Add("face", Node::Str(face));
  // Signed, because a LOGFONT height below zero is usual: it gives the character height instead of
  // the cell height. Read as unsigned, -12 would print as 4294967284.
  f.Add("height", Node::Int(int32_t(LoadU32(b))));
  f.Add("width", Node::Int(int32_t(LoadU32(b + 4))));
  f.Add("weight", Node::Int(int32_t(LoadU32(b + 16))));
  f.Add("italic", Node::Num(b[20]));
  f.Add("underline", Node::Num(b[21]));
  f.Add("strike_out", Node::Num(b[22]));
  f.Add("charset", Node::Num(b[23]));
  f.Add("quality", Node::Num(b[26]));
  f.Add("pitch_and_family", Node::Num(b[27]));
  return f;
}

std::string ControlClass(uint16_t kind) {
  for (const Named& n : ControlClassNames())
    if (n.value == kind) return std::string(n.name);
  return "kind " + std::to_string(kind) + " (creates nothing)";
}

Node ControlNode(const format::page_layout::ControlRecord& c) {
  Node n;
  n.Add("id", Node::Num(c.id));
  n.Add("class", Node::Str(ControlClass(c.kind)));
  n.Add("style", Node::HexNum(c.style));
  n.Add("ex_style", Node::HexNum(c.ex_style));
  // Shown only when set, so a control without this field has flags 0.
  if (c.flags) n.Add("flags", Node::HexNum(c.flags));
  Node rect = Node::Array();
  for (int32_t v : {c.left, c.top, c.right, c.bottom}) rect.items.push_back(Node::Int(v));
  n.Add("rect", std::move(rect));
  return n;
}

// `count` control records from `first` (an offset into the record), or a note where
// they leave it.
Node ControlsNode(const RecordView& r, uint64_t first, uint32_t count) {
  namespace pl = format::page_layout;
  // The records have a fixed size and lie one after another, so once one leaves the record the
  // later ones do too, and the loop stops there. This also bounds the work when a damaged count
  // claims billions of controls.
  Node list = Node::Array();
  for (uint32_t i = 0; i < count; ++i) {
    pl::ControlRecord c;
    // The position is computed in 64 bits. In 32 bits a large index times the record size could
    // wrap and point back inside the record.
    if (!pl::ReadControlRecord(r.body.data(), r.body.size(),
                               first + uint64_t(i) * pl::kControlRecordSize, &c)) {
      list.items.push_back(
          Node::Str("(control " + std::to_string(i) + " runs outside the record)"));
      break;
    }
    list.items.push_back(ControlNode(c));
  }
  return list;
}

// The header holds a table with one 4-byte offset for each page kind, at kPageLayouts + 4 * kind.
// Offset 0 means the page has no layout and is left out, which is why each node names its page
// instead of relying on its place in the list.
Node Layouts(const RecordView& r) {
  namespace pl = format::page_layout;
  Node list = Node::Array();
  const auto& b = r.body;
  for (uint32_t kind = 0; kind < sh::kPageKindCount; ++kind) {
    uint32_t at = U32(r, sh::kPageLayouts + 4 * kind);
    if (at == 0) continue;
    Node n;
    n.Add("page", Node::Str(ValueName(PageNames(), kind)));
    n.Add("offset", Node::Num(at));
    // Must come before the reads below: `field` and the two control counts load from the layout's
    // header without a range test.
    if (!format::RangeInside(b.size(), at, pl::kHeaderSize)) {
      n.Add("error", Node::Str("outside the record"));
      list.items.push_back(std::move(n));
      continue;
    }
    auto field = [&](uint32_t f) { return LoadU32(b.data() + at + f); };
    n.Add("flags", Node::Str(BitNames(LayoutFlagNames(), field(pl::kFlags))));
    n.Add("page_color", Node::HexNum(field(pl::kPageColor)));
    n.Add("text_color", Node::HexNum(field(pl::kTextColor)));
    n.Add("edit_color", Node::HexNum(field(pl::kEditColor)));
    n.Add("side_width", Node::Int(int32_t(field(pl::kSideWidth))));
    n.Add("side_color", Node::HexNum(field(pl::kSideColor)));
    n.Add("side_picture", Node::Num(field(pl::kSidePicture)));
    n.Add("banner_height", Node::Int(int32_t(field(pl::kBannerHeight))));
    n.Add("banner_color", Node::HexNum(field(pl::kBannerColor)));
    n.Add("banner_text_color", Node::HexNum(field(pl::kBannerTextColor)));
    n.Add("banner_picture", Node::Num(field(pl::kBannerPicture)));
    uint32_t page_count = format::LoadU16(b.data() + at + pl::kPageControlCount);
    uint32_t banner_count = format::LoadU16(b.data() + at + pl::kBannerControlCount);
    // Control offsets inside a layout count from the layout's own start, so `at` is added. With a
    // layout at 500 and a stored offset of 60, the controls start at 560 of the record. The sum is
    // made in 64 bits so that a huge offset cannot wrap back into the record; ControlsNode then
    // tests each position.
    n.Add("page_controls", ControlsNode(r, uint64_t(at) + field(pl::kPageControls), page_count));
    n.Add("banner_controls",
          ControlsNode(r, uint64_t(at) + field(pl::kBannerControls), banner_count));
    list.items.push_back(std::move(n));
  }
  return list;
}

// A packed DIB's header fields, or what is wrong with it.
Node DibNode(const uint8_t* p, size_t size) {
  Node n;
  // The size is tested first, since the second test already reads four bytes. Other header
  // versions, which state a different length in that first field, are reported as an error and not
  // decoded.
  if (size < 40 || LoadU32(p) != 40) {
    n.Add("error", Node::Str("no 40-byte BITMAPINFOHEADER"));
    return n;
  }
  n.Add("width", Node::Int(int32_t(LoadU32(p + 4))));
  // The sign matters: a negative height marks a DIB whose rows are stored from the top down.
  n.Add("height", Node::Int(int32_t(LoadU32(p + 8))));
  n.Add("bit_count", Node::Num(format::LoadU16(p + 14)));
  n.Add("compression", Node::Num(LoadU32(p + 16)));
  n.Add("colors_used", Node::Num(LoadU32(p + 32)));
  return n;
}

// The record is a count, a table of that many offsets, then the pictures. No length is stored, so
// each picture's size is worked out from where the next one begins.
Node SideBitmapsNode(const RecordView& r) {
  Node list = Node::Array();
  const auto& b = r.body;
  uint32_t count = b.size() >= 4 ? LoadU32(b.data()) : 0;
  for (uint32_t i = 0; i < count; ++i) {
    Node n;
    n.Add("index", Node::Num(i + 1));
    // Each table slot is tested before it is read. The first one outside ends the list, so a
    // damaged count cannot make the loop run on past the record.
    if (!format::RangeInside(b.size(), 4 + 4ull * i, 4)) {
      n.Add("error", Node::Str("offset table runs outside the record"));
      list.items.push_back(std::move(n));
      break;
    }
    uint32_t at = LoadU32(b.data() + 4 + 4 * i);
    uint32_t end = uint32_t(b.size());
    // The picture ends at the nearest larger offset among the later slots, or at the end of the
    // record. In a 1000-byte record with offsets 100, 100 and 400, the first two pictures both get
    // 300 bytes and the third 600. Equal offsets are passed over, so two slots that share a
    // picture do not give it length 0, and so are zero offsets, which stand for no picture.
    for (uint32_t j = i + 1; j < count && format::RangeInside(b.size(), 4 + 4ull * j, 4); ++j)
      if (uint32_t next = LoadU32(b.data() + 4 + 4 * j); next > at && next < end) end = next;
    n.Add("offset", Node::Num(at));
    // Also guards the subtraction below: with `at` inside the record, `end` is larger than `at`,
    // so the length cannot wrap.
    if (at == 0 || at >= b.size()) {
      n.Add("error", Node::Str("no picture"));
    } else {
      n.Add("bytes", Node::Size(end - at));
      for (auto& field : DibNode(b.data() + at, end - at).fields)
        n.fields.push_back(std::move(field));
    }
    list.items.push_back(std::move(n));
  }
  return list;
}

// Bitmaps and screen sizes are paired by order: the first background belongs to the first size in
// the ResolutionList, the second to the second. Both are gathered in a single pass, so a size is
// known to a bitmap only when its list comes earlier among the records.
Node BackgroundsNode(const PackageView& p) {
  Node list = Node::Array();
  std::vector<std::pair<int32_t, int32_t>> screens;
  for (const RecordView& r : p.records) {
    if (r.type == format::kResolutionList && r.body.size() >= 4) {
      uint32_t count = LoadU32(r.body.data());
      // The range test stops the loop at the end of the record, whatever the count says; the pairs
      // before that point are kept.
      for (uint32_t i = 0; i < count && format::RangeInside(r.body.size(), 4 + 8ull * i, 8); ++i)
        screens.emplace_back(int32_t(LoadU32(r.body.data() + 4 + 8 * i)),
                             int32_t(LoadU32(r.body.data() + 8 + 8 * i)));
    }
    if (r.type != format::kBackgroundBitmap) continue;
    // Each background adds exactly one node, even a damaged one, so the list's length is the index
    // of the current bitmap and of its screen.
    size_t k = list.items.size();
    Node n;
    if (k < screens.size())
      n.Add("screen",
            Node::Str(std::to_string(screens[k].first) + "x" + std::to_string(screens[k].second)));
    else n.Add("screen", Node::Str("(no ResolutionList entry: never shown)"));
    n.Add("bytes", Node::Size(r.body.size()));
    // The 14 bytes are the BMP file header. The DIB header that DibNode expects follows it
    // directly, so both the pointer and the size passed below are moved on by 14.
    if (r.body.size() < 14 || r.body[0] != 'B' || r.body[1] != 'M') {
      n.Add("error", Node::Str("no BMP file header"));
    } else {
      for (auto& field : DibNode(r.body.data() + 14, r.body.size() - 14).fields)
        n.fields.push_back(std::move(field));
    }
    list.items.push_back(std::move(n));
  }
  return list;
}

Node BackgroundStyleNode(const RecordView& r) {
  Node n;
  // FontNode trusts its caller about the range, so a short record must be turned away here.
  if (r.body.size() < format::kBackgroundStyleSize) {
    n.Add("error", Node::Str("shorter than 72 bytes"));
    return n;
  }
  n.Add("shadow_color", Node::HexNum(U32(r, 0)));
  n.Add("text_color", Node::HexNum(U32(r, 4)));
  n.Add("align", Node::Str(U32(r, 8) ? "right" : "left"));
  n.Add("font", FontNode(r, 12));
  return n;
}

// The installed-product key's root, a predefined root handle value (0x80000002 for
// HKEY_LOCAL_MACHINE) that may carry the 64-bit view's bit: "HKLM (64-bit)", "none" for 0.
std::string InstalledKeyRootName(uint32_t handle) {
  // The handle is taken apart into the top bit, which predefined roots carry, and a small root
  // code. 0x80000002 gives code 2, which RootCodeName turns into text. For a handle below
  // 0x80000000 the unsigned subtraction wraps, but the next test sends such a value to the hex
  // form. The same happens to unknown extra bits and to root numbers above 3, so a strange value
  // is shown as it is stored.
  constexpr uint32_t kPredefined = 0x80000000u;
  if (handle == 0) return "none";
  uint32_t code = handle - kPredefined;
  if (handle < kPredefined || (code & ~(format::kRootKeyMask | format::kRootView64)) != 0 ||
      (code & format::kRootKeyMask) > 3)
    return Hex(handle);
  return RootCodeName(code);
}

Node SetupHeaderNode(const RecordView& r) {
  Node n;
  // The fields read through U32 and Text carry their own range tests, but FontNode does not, so
  // this size test has to come before it.
  if (r.body.size() < sh::kMinSize) {
    n.Add("error", Node::Str("shorter than 178 bytes"));
    return n;
  }
  n.Add("flags", Node::Str(BitNames(SetupFlagNames(), U32(r, sh::kFlags))));
  n.Add("back_color_top", Node::HexNum(U32(r, sh::kBackColorTop)));
  n.Add("back_color_bottom", Node::HexNum(U32(r, sh::kBackColorBottom)));
  n.Add("frame_width", Node::Int(int32_t(U32(r, sh::kFrameWidth))));
  n.Add("frame_height", Node::Int(int32_t(U32(r, sh::kFrameHeight))));
  uint32_t options = U32(r, sh::kOptions);
  // The bits for scope, architecture and UTF-8 texts are taken out of this list because the three
  // fields after it show them in words; left in, they would appear twice.
  n.Add("options", Node::Str(BitNames(SetupOptionNames(), options & ~ScopeOptionMask() &
                                                             ~ArchitectureOptionMask() & ~sh::kUtf8Texts)));
  n.Add("scope", Node::Str(ScopeOfOptions(options)));
  n.Add("architecture", Node::Str(ArchitectureOfOptions(options)));
  // The code page is a 16-bit field, while U32 loads four bytes. The mask drops the two bytes that
  // follow it.
  n.Add("texts", Node::Str(TextsOf(options, U32(r, sh::kTextCodePage) & 0xFFFF)));
  n.Add("font", FontNode(r, sh::kFont));
  n.Add("button_bar_color", Node::HexNum(U32(r, sh::kButtonBarColor)));
  n.Add("button_bar_height", Node::Int(int32_t(U32(r, sh::kButtonBarHeight))));
  n.Add("button_bar_control_count", Node::Num(U32(r, sh::kButtonBarControlCount)));
  // Unlike a page layout's controls, these are found by an offset from the start of the record, so
  // nothing is added to it.
  n.Add("button_bar_controls",
        ControlsNode(r, U32(r, sh::kButtonBarControls), U32(r, sh::kButtonBarControlCount)));
  n.Add("installed_key_root", Node::Str(InstalledKeyRootName(U32(r, sh::kInstalledKeyRoot))));
  n.Add("installed_key_path", Node::Str(Text(r, sh::kInstalledKeyPath)));
  n.Add("required_file", Node::Str(Text(r, sh::kRequiredFile)));
  n.Add("download_location", Node::Str(Text(r, sh::kDownloadLocation)));
  n.Add("page_layouts", Layouts(r));
  return n;
}

// Emits a node for each group number, also when its offset is 0 and it has no texts. A reader of
// the output can thus tell an empty group from a damaged one, which carries a note.
Node MessageGroups(const RecordView& r) {
  Node groups = Node::Array();
  for (uint32_t g = 0; g < vt::kGroupCount; ++g) {
    uint32_t at = U32(r, vt::kMessageGroups + 4 * g);
    Node texts = Node::Array();
    // The whole group is checked here, before the reader below takes its count and texts. Offset 0
    // is excluded first, as it means that the group is absent and not that it starts at the
    // record's first byte.
    if (at != 0 && !vt::GroupInside(r.body.data(), r.body.size(), at)) {
      texts.items.push_back(Node::Str("(group runs outside the record)"));
    } else if (at != 0) {
      // One pass over the group: looking each text up from the group's start would take
      // quadratic time on a group of 65,535 texts.
      format::ByteReader reader(r.body.data(), r.body.size());
      reader.Seek(at);
      uint16_t count = reader.U16();
      for (uint32_t i = 0; i < count; ++i) texts.items.push_back(Node::Str(reader.CString()));
    }
    Node group;
    group.Add("group", Node::Num(g));
    group.Add("texts", std::move(texts));
    groups.items.push_back(std::move(group));
  }
  return groups;
}

Node VariantNode(const RecordView& r) {
  Node n;
  // The page sequence below is indexed straight in the body, without U32's range test, and relies
  // on this check.
  if (r.body.size() < vt::kMinSize) {
    n.Add("error", Node::Str("shorter than 138 bytes"));
    return n;
  }
  n.Add("flags", Node::Str(BitNames(VariantFlagNames(), U32(r, vt::kVariantFlags))));
  n.Add("flags2", Node::Str(BitNames(VariantFlag2Names(), U32(r, vt::kVariantFlags2))));
  n.Add("product_name", Node::Str(Text(r, vt::kProductName)));
  n.Add("variant_name", Node::Str(Text(r, vt::kVariantName)));
  n.Add("default_folder", Node::Str(Text(r, vt::kDefaultFolder)));
  n.Add("folder_key_root", Node::Str(RootCodeName(U32(r, vt::kFolderKeyRoot))));
  n.Add("folder_key_path", Node::Str(Text(r, vt::kFolderKeyPath)));
  n.Add("folder_value_name", Node::Str(Text(r, vt::kFolderValueName)));
  n.Add("folder_ini_file", Node::Str(Text(r, vt::kFolderIniFile)));
  n.Add("folder_ini_section", Node::Str(Text(r, vt::kFolderIniSection)));
  n.Add("folder_ini_key", Node::Str(Text(r, vt::kFolderIniKey)));
  Node pages = Node::Array();
  for (uint32_t i = 0; i < vt::kPageSequenceSize; ++i) {
    uint8_t kind = r.body[vt::kPageSequence + i];
    // The sequence ends at the end mark or, when all its places are used, at its fixed size. Bytes
    // after the mark are not pages and are not shown.
    if (kind == vt::kPageSequenceEnd) break;
    pages.items.push_back(Node::Str(ValueName(PageNames(), kind)));
  }
  n.Add("pages", std::move(pages));
  n.Add("message_groups", MessageGroups(r));
  return n;
}

// A FILETIME as "2024-05-01 12:00:00 UTC".
std::string FileTimeText(uint64_t filetime) {
  namespace ch = std::chrono;
  // The number of 100-nanosecond steps from 1601-01-01, where FILETIME starts counting, to
  // 1970-01-01, where the system clock's time does.
  constexpr uint64_t kEpochDelta = 116444736000000000ull;
  // A time before 1970 would make the unsigned subtraction below wrap, so it is printed as the raw
  // number.
  if (filetime < kEpochDelta) return std::to_string(filetime);
  // Dividing by 10,000,000 turns the steps into seconds and drops the fraction. For
  // 116445600000000000 the difference is 864000000000, so 86400 seconds, which prints as
  // 1970-01-02 00:00:00 UTC.
  ch::sys_seconds t{ch::seconds(int64_t((filetime - kEpochDelta) / 10000000))};
  ch::sys_days day = ch::floor<ch::days>(t);
  ch::year_month_day date{day};
  ch::hh_mm_ss clock{t - day};
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d UTC", int(date.year()),
                unsigned(date.month()), unsigned(date.day()), int(clock.hours().count()),
                int(clock.minutes().count()), int(clock.seconds().count()));
  return text;
}

// The bytes of the item at `item_offset` in the payload; a read that fails answers false.
ItemReader ItemInPayload(PayloadReader& payload, uint64_t item_offset) {
  // `payload` is captured by reference, so the returned function must not outlive it. Offsets
  // given to the function count from the item's start, not from the payload's.
  return [&payload, item_offset](uint64_t offset, size_t n, std::vector<uint8_t>* out) {
    try {
      *out = payload.Read(item_offset + offset, uint32_t(n));
      // A read that returns fewer bytes than asked for counts as failed, so the caller does not
      // work on a partly filled buffer.
      return out->size() == n;
    } catch (const std::exception&) {
      return false;
    }
  };
}

// Describes what the entry itself records, without touching the payload. FileTableNode adds what
// needs more than the entry: its block, the origin of its data and its method.
Node EntryNode(const ft::FileEntry& e) {
  Node n;
  n.Add("name", Node::Str(e.items[0] ? e.items[0] : ""));
  // The order decides when several marks are set: uninstaller wins over patch, and patch over
  // folder.
  n.Add("kind", Node::Str(e.kind & ft::kKindUninstaller ? "uninstaller"
                          : e.kind & ft::kKindPatch     ? "patch"
                          : e.flags & ft::kFolderEntry  ? "folder"
                                                        : "file"));
  n.Add("destination", Node::Str(ValueName(DestinationNames(), e.destination)));
  if (e.items[ft::kItemCustomFolder]) n.Add("folder", Node::Str(e.items[ft::kItemCustomFolder]));
  // The in-block flag is the writer's, not a manifest's, so it has no name in that list.
  std::string flags = BitNames(EntryFlagNames(), e.flags & ~ft::kSystemMask & ~ft::kEventMask & ~ft::kInBlock);
  if (e.flags & ft::kInBlock) flags = flags.empty() ? "in-block" : flags + "|in-block";
  n.Add("flags", Node::Str(flags));
  n.Add("systems", Node::Str(BitNames(SystemNames(), e.flags & ft::kSystemMask)));
  // The event is a small number held inside the flags, not a set of bits, so it is shifted down
  // and printed as a number; 0 is left out.
  if (uint32_t ev = (e.flags & ft::kEventMask) >> ft::kEventShift) n.Add("event", Node::Num(ev));
  n.Add("payload_offset", Node::Num(e.payload_offset));
  n.Add("stored_size", Node::Size(e.stored_size));
  n.Add("file_size", Node::Size(e.file_size));
  n.Add("checksum", Node::HexNum(e.checksum));
  // A placeholder that keeps the method's place among the fields. FileTableNode looks for this key
  // and fills in the value, so renaming or removing it here would leave the method out of the
  // output.
  n.Add("method", Node::Str(""));
  if (e.has_version) {
    char v[64];
    std::snprintf(v, sizeof v, "%u.%u.%u.%u", e.version_ms >> 16, e.version_ms & 0xFFFF,
                  e.version_ls >> 16, e.version_ls & 0xFFFF);
    n.Add("version", Node::Str(v));
    n.Add("language", Node::HexNum(e.language));
  }
  if (e.has_times) {
    // The 64-bit time is stored as two 32-bit halves, the low one at 16 and the high one at 20 of
    // the entry's times. The high half is widened before the shift, which would otherwise lose it.
    uint64_t t = format::LoadU32(e.bytes + e.times_offset + 16) |
                 uint64_t(format::LoadU32(e.bytes + e.times_offset + 20)) << 32;
    n.Add("last_write", Node::Str(FileTimeText(t)));
  }
  // Indexed by item number, so the order must match the items' order in the entry, and a new item
  // needs a name here. Slot 0 is not used by the loop, since the name was added first.
  static const char* kItemNames[] = {"name",
                                     "groups",
                                     "group_shortcut",
                                     "group_shortcut_args",
                                     "group_shortcut_icon",
                                     "desktop_shortcut",
                                     "desktop_shortcut_args",
                                     "desktop_shortcut_icon",
                                     "run_args"};
  for (uint32_t i = 1; i < ft::kItemCount; ++i)
    if (e.items[i] && *e.items[i]) n.Add(kItemNames[i], Node::Str(e.items[i]));
  return n;
}

// More entries than any real product has: the printout of a damaged table stays bounded.
constexpr uint32_t kMaxListedEntries = 65536;

// Every Variant's item-0 names by entry index, each table walked once (a damaged table
// up to its first bad entry, at most kMaxListedEntries).
using EntryNames = std::vector<std::vector<std::string>>;

// Runs before any table is printed, because a patch may name a base that comes later or in another
// variant. A variant without a usable table keeps an empty list, so the outer index stays the
// variant's number.
EntryNames NamesOfEntries(const PackageView& p) {
  EntryNames names(p.variants.size());
  for (size_t v = 0; v < p.variants.size(); ++v) {
    if (!p.variants[v].files || p.variants[v].files->body.size() < 4) continue;
    const auto& b = p.variants[v].files->body;
    uint32_t count = std::min(LoadU32(b.data()), kMaxListedEntries);
    ft::FileEntry e;
    // The number of names collected so far doubles as the entry index. An entry without a name
    // adds "" and so does not shift the ones after it.
    for (size_t at = 4; names[v].size() < count && ft::ParseEntry(b.data(), b.size(), at, &e);
         at += e.size)
      names[v].push_back(e.items[0] ? e.items[0] : "");
  }
  return names;
}

// The index is signed and may come straight from a patch entry, so a negative or too large one is
// labelled and not looked up. Entries past the point where NamesOfEntries stopped are labelled the
// same way.
std::string EntryLabel(const EntryNames& names, size_t variant, int64_t index) {
  std::string label = "variant " + std::to_string(variant) + " entry " + std::to_string(index);
  if (variant >= names.size() || index < 0 || uint64_t(index) >= names[variant].size())
    return label + " (no such entry)";
  return label + " '" + names[variant][size_t(index)] + "'";
}

// Where each payload offset was first used, to show entries that share stored data.
struct DataOrigins {
  EntryNames names;
  // Keyed by payload offset and kept across variants, so a file in a later variant can be shown to
  // share data with one in an earlier variant.
  std::map<uint32_t, std::string> first_use;
};

// Adds the patch's base, or the entry whose stored data this one shares.
void AddDataOrigin(size_t variant, size_t index, const ft::FileEntry& e, DataOrigins* origins,
                   Node& n) {
  // A patch returns before the map is touched, so its own stored data is not offered as an origin
  // to later entries.
  if (e.kind & ft::kKindPatch) {
    n.Add("patch_base", Node::Str(EntryLabel(origins->names, e.base_variant, e.base_entry)));
    return;
  }
  // Folders, external files, source copies and empty items have no stored data to share. Without
  // this test, two of them with the same offset would be reported as sharing it.
  if (e.stored_size == 0 || (e.flags & (ft::kFolderEntry | ft::kExternal | ft::kSourceCopy)))
    return;
  // emplace leaves an existing element alone, so the first user of an offset stays on record. When
  // three entries use offset 4096, the second and the third both name the first.
  auto [it, added] = origins->first_use.emplace(
      e.payload_offset, EntryLabel(origins->names, variant, int64_t(index)));
  if (!added) n.Add("shares_data_with", Node::Str(it->second));
}

// The method of the stored item at `offset`: its method byte's name, or "stored" for a
// zlib stream of stored blocks.
std::string ItemMethod(PayloadReader& payload, uint32_t offset, uint32_t size) {
  // A failed read becomes the method's text instead of ending the inspection, so one unreadable
  // item costs only its own field.
  try {
    auto first = payload.Read(offset, 1);
    // Only a zlib item is looked at further, because its method byte alone does not tell whether
    // the stream really compresses.
    if (first[0] == format::kMethodZlib && IsRawItem(ItemInPayload(payload, offset), size)) return "stored";
    std::string name = MethodName(first[0]);
    return name == "unknown" ? "unknown (" + std::to_string(first[0]) + ")" : name;
  } catch (const std::exception& ex) {
    return std::string("unreadable: ") + ex.what();
  }
}

// The Variant's solid blocks: where each stored item lies, what it decodes to, its
// entries and its method.
Node SolidBlocksNode(const BlockTable& table, PayloadReader& payload) {
  Node list = Node::Array();
  for (size_t i = 0; i < table.blocks.size(); ++i) {
    const auto& b = table.blocks[i];
    Node n;
    // The same number that a file entry shows in its "block" field, so the two lists can be
    // matched.
    n.Add("block", Node::Num(i));
    n.Add("payload_offset", Node::Num(b.payload_offset));
    n.Add("stored_size", Node::Size(b.stored_size));
    n.Add("decoded_size", Node::Size(b.decoded_size));
    n.Add("first_entry", Node::Num(b.first_entry));
    n.Add("entries", Node::Num(b.entry_count));
    n.Add("method", Node::Str(ItemMethod(payload, b.payload_offset, b.stored_size)));
    list.items.push_back(std::move(n));
  }
  return list;
}

Node FileTableNode(const PackageView& p, size_t variant, PayloadReader* payload,
                   DataOrigins* origins) {
  const RecordView& r = *p.variants[variant].files;
  Node list = Node::Array();
  const auto& b = r.body;
  if (b.size() < 4) {
    list.items.push_back(Node::Str("(FileTable shorter than its count)"));
    return list;
  }
  uint32_t count = LoadU32(b.data());
  size_t at = 4;
  // Entries differ in length, so each one's start is known only from the size of the one before.
  // That is why a damaged entry ends the walk: there is no way to find the next.
  for (uint32_t i = 0; i < count; ++i) {
    if (i == kMaxListedEntries) {
      list.items.push_back(
          Node::Str("(" + std::to_string(count - i) + " more entries not listed)"));
      break;
    }
    ft::FileEntry e;
    if (!ft::ParseEntry(b.data(), b.size(), at, &e)) {
      list.items.push_back(Node::Str("(entry " + std::to_string(i) + " runs outside the record)"));
      break;
    }
    Node n = EntryNode(e);
    const BlockTable& blocks = p.variants[variant].blocks;
    // The flag alone is not enough: the block table must also cover this index and assign it a
    // block, since -1 cast to a block number would print as a huge value. An entry that fails here
    // is described like one with an item of its own.
    bool in_block = (e.flags & ft::kInBlock) && i < blocks.block_of.size() && blocks.block_of[i] >= 0;
    if (in_block) {
      n.Add("block", Node::Num(uint64_t(blocks.block_of[i])));
      n.Add("block_offset", Node::Num(e.block_offset));
    } else {
      AddDataOrigin(variant, i, e, origins, n);
    }
    // Fills the placeholder left by EntryNode. A patch is named as such even when it lies in a
    // block, and the payload is read only for an entry with an item of its own. An entry without
    // data, such as a folder, says "none".
    for (auto& [key, value] : n.fields) {
      if (key != "method") continue;
      bool has_data =
          e.stored_size > 0 && !(e.flags & (ft::kFolderEntry | ft::kExternal | ft::kSourceCopy));
      std::string method = "none";
      if (e.kind & ft::kKindPatch) {
        method = "patch";
      } else if (in_block) {
        method = "block";
      } else if (has_data) {
        method = ItemMethod(*payload, e.payload_offset, e.stored_size);
      }
      value = Node::Str(method);
    }
    list.items.push_back(std::move(n));
    at += e.size;
  }
  return list;
}

// The entries of one list record, unscrambled; a damaged entry ends the list with a note.
template <class Entry, class Describe>
Node ListNode(const RecordView& r, uint8_t base, Describe describe) {
  // Scramble works in place, so it gets a copy and the record in the PackageView stays as it was
  // read.
  std::vector<uint8_t> body = r.body;
  // Has to run before the reader is made, because the count that the reader reports lies in the
  // scrambled bytes as well.
  format::lists::Scramble(body.data(), body.size(), base);
  format::lists::ListReader reader(body.data(), body.size());
  uint16_t count = reader.count();
  Node list = Node::Array();
  Entry e;
  uint16_t read = 0;
  for (; reader.Next(&e); ++read) list.items.push_back(describe(e));
  // Next also returns false at the regular end, so the two counts tell the cases apart. With a
  // count of 5 and a damaged third entry, the list holds two entries and the note "(entry 2 runs
  // outside the record)".
  if (read < count)
    list.items.push_back(Node::Str("(entry " + std::to_string(read) + " runs outside the record)"));
  return list;
}

Node IniListNode(const RecordView& r) {
  // The base belongs to this type of list. The registry and patch lists below pass their own, and
  // a wrong one would not restore the bytes.
  return ListNode<format::lists::IniEntry>(r, format::lists::kIniListBase, [](const auto& e) {
    Node n;
    n.Add("flags", Node::HexNum(e.flags));
    n.Add("file", Node::Str(e.file));
    n.Add("section", Node::Str(e.section));
    n.Add("key", Node::Str(e.key));
    n.Add("value", Node::Str(e.value));
    return n;
  });
}

Node RegValuesNode(const RecordView& r) {
  return ListNode<format::lists::RegEntry>(r, format::lists::kRegValuesBase, [](const auto& e) {
    Node n;
    n.Add("root", Node::Str(RootCodeName(e.root)));
    n.Add("flags", Node::HexNum(e.flags));
    n.Add("key", Node::Str(e.key));
    n.Add("name", Node::Str(e.name));
    n.Add("data", Node::Str(e.data));
    return n;
  });
}

Node FilePatchesNode(const RecordView& r) {
  return ListNode<format::lists::PatchEntry>(r, format::lists::kFilePatchesBase, [](const auto& e) {
    Node n;
    n.Add("offset", Node::HexNum(e.offset));
    n.Add("file", Node::Str(e.file));
    n.Add("text", Node::Str(e.text));
    // Built from pointer and length because a pattern is plain bytes: a zero byte inside it would
    // cut off a text read up to its end mark.
    n.Add("pattern",
          Node::Str(std::string(reinterpret_cast<const char*>(e.pattern), e.pattern_length)));
    return n;
  });
}

// The Product record: the id, the version (numbers and as written) and the flags by name.
Node ProductNode(const RecordView& r) {
  namespace pr = format::product;
  Node n;
  pr::Info info;
  if (!pr::ParseProduct(r.body.data(), r.body.size(), &info)) {
    n.Add("error", Node::Str("the record's texts do not lie inside it"));
    return n;
  }
  n.Add("id", Node::Str(info.id));
  n.Add("version", Node::Str(std::to_string(info.version[0]) + "." + std::to_string(info.version[1]) + "." +
                             std::to_string(info.version[2]) + "." + std::to_string(info.version[3])));
  n.Add("display_version", Node::Str(info.display_version));
  // The raw number is kept next to the names, so a bit that has no name in the table below can
  // still be seen.
  n.Add("flags", Node::HexNum(info.flags));
  Node names = Node::Array();
  const std::pair<uint32_t, const char*> kFlagNames[] = {
      {pr::kAllowFolderChange, "allow-folder-change-on-update"}, {pr::kAllowDowngrade, "allow-downgrade"},
      {pr::kCloseApplications, "close-applications"}, {pr::kRestartApplications, "restart-applications"}};
  for (const auto& [bit, name] : kFlagNames)
    if (info.flags & bit) names.items.push_back(Node::Str(name));
  n.Add("flag_names", std::move(names));
  n.Add("close_timeout_ms", Node::Num(info.close_timeout_ms));
  return n;
}

}  // namespace

// The order of the calls to Add is the order of the printed fields. Optional parts are left out
// when the Package lacks them.
void PrintInspection(const PackageView& p, bool json, std::ostream& out) {
  PayloadReader payload(p);
  Node root;
  root.Add("file", Node::Str(p.path.string()));
  root.Add("file_size", Node::Size(p.file_size));
  root.Add("marker_offset", Node::Num(p.marker_offset));
  root.Add("stub_decoders", Node::Str(p.stub_decoders));
  root.Add("payload_start", Node::Num(p.payload_start));
  root.Add("payload_size", Node::Size(p.payload_size));
  root.Add("records", Records(p));
  if (p.setup_header) root.Add("setup_header", SetupHeaderNode(*p.setup_header));
  Node languages = LanguagesNode(p);
  if (!languages.items.empty()) root.Add("languages", std::move(languages));
  const auto message_languages = VariantMessageLanguages(p);
  for (const RecordView& r : p.records) {
    if (r.type == format::kProduct) root.Add("product", ProductNode(r));
    if (r.type == format::kSideBitmaps) root.Add("side_bitmaps", SideBitmapsNode(r));
    if (r.type == format::kBackgroundStyle) root.Add("background_style", BackgroundStyleNode(r));
    if (r.type != format::kTitleText) continue;
    std::string title(r.body.begin(), r.body.end());
    // Cuts the title at its first zero byte. When there is none, find returns npos and the whole
    // body is the title.
    root.Add("title_text", Node::Str(title.substr(0, title.find('\0'))));
  }
  Node backgrounds = BackgroundsNode(p);
  if (!backgrounds.items.empty()) root.Add("backgrounds", std::move(backgrounds));
  Node variants = Node::Array();
  // One object serves all variants and is made before the loop: its names must be complete, and
  // its map must live on from one variant to the next.
  DataOrigins origins{NamesOfEntries(p), {}};
  for (size_t i = 0; i < p.variants.size(); ++i) {
    const VariantView& v = p.variants[i];
    Node n = VariantNode(*v.table);
    n.Add("uninstall_extras_size", Node::Size(v.extras ? v.extras->decoded_size : 0));
    if (i < message_languages.size() && !message_languages[i].empty()) {
      Node codes = Node::Array();
      for (const std::string& code : message_languages[i]) codes.items.push_back(Node::Str(code));
      n.Add("message_languages", std::move(codes));
    }
    // The key is present even without a FileTable, as an empty list, while the lists below appear
    // only when their record exists.
    n.Add("files", v.files ? FileTableNode(p, i, &payload, &origins) : Node::Array());
    if (v.solid) n.Add("solid_blocks", SolidBlocksNode(v.blocks, payload));
    if (v.ini) n.Add("ini", IniListNode(*v.ini));
    if (v.registry) n.Add("registry", RegValuesNode(*v.registry));
    if (v.patches) n.Add("patches", FilePatchesNode(*v.patches));
    variants.items.push_back(std::move(n));
  }
  root.Add("variants", std::move(variants));
  // Both printers get the same finished tree, so a field added above shows up in both forms.
  if (json) {
    tree::PrintJson(root, out, 0);
    out << "\n";
  } else {
    tree::PrintText(root, out, 0);
  }
}

}  // namespace ferry::builder
