/*
 * Serialises the builder's model into record bodies with ByteWriter. The larger bodies share one
 * scheme: a fixed part is written first with zeros where offsets belong, then the variable data is
 * appended and each offset is patched to the place where its data starts. Offsets therefore count
 * from the start of the body, and every body gets a writer of its own. The uninstall data works
 * differently, as a run of small records, each with its own header. Message texts are style
 * defaults with the variant's overrides laid on top, unless resolved language texts are already
 * present.
 */
#include "builder/records.h"

#include <stdexcept>

#include "builder/layouts.h"
#include "builder/texts.h"
#include "format/byte_writer.h"
#include "format/file_table.h"
#include "format/page_layout.h"
#include "format/records.h"
#include "format/setup_header.h"
#include "format/uninstall_log.h"
#include "format/uninstaller_data.h"
#include "format/variant_table.h"

namespace ferry::builder {
namespace {

using format::ByteWriter;
namespace sh = format::setup_header;
namespace vt = format::variant_table;
namespace ft = format::file_table;

constexpr uint32_t kLogFontSize = 60;

void WriteFont(ByteWriter& w, const Font& f) {
  // The writer may already hold other fields, so the padding at the end is measured from here and
  // not from offset 0.
  size_t start = w.size();
  w.I32(f.height);
  w.I32(f.width);
  w.I32(f.escapement);
  w.I32(f.orientation);
  w.I32(f.weight);
  for (uint8_t b : {f.italic, f.underline, f.strike_out, f.charset, f.out_precision,
                    f.clip_precision, f.quality, f.pitch_and_family})
    w.U8(b);
  // Five 4-byte numbers and eight single bytes take 28 of the 60 bytes. A face of at most 31 bytes
  // ends at 59, which leaves at least one zero after it; a longer one could make the unsigned
  // subtraction below wrap.
  std::string face = f.face.substr(0, 31);
  w.Bytes(face.data(), face.size());
  w.Zeros(kLogFontSize - (w.size() - start));
}

// Appends `text` to the data area and patches its offset into `field`; an empty text
// stays absent (offset 0).
void PutText(ByteWriter& w, uint32_t field, const std::string& text) {
  if (text.empty()) return;
  // The offset has to be taken before the text is appended, while size() is still the place where
  // the text will start.
  w.PatchU32(field, uint32_t(w.size()));
  w.CString(text);
}

}  // namespace

std::vector<uint8_t> SetupHeaderBody(const Setup& s, const std::vector<uint8_t>& layout_kinds,
                                     int variant_count, const std::vector<int32_t>& picture_widths) {
  ByteWriter w;
  w.U32(s.flags);
  w.U32(s.back_color_top);
  w.U32(s.back_color_bottom);
  w.I32(s.frame_width);
  w.I32(s.frame_height);
  w.U32(s.options);
  WriteFont(w, s.font);
  w.U32(s.button_bar_color);
  w.I32(s.button_bar_height);
  auto buttons = ButtonBarControls(s);
  w.U32(uint32_t(buttons.size()));
  w.U32(0);  // ButtonBarControls, patched below
  w.U32(s.installed_key_root);
  w.Zeros(12);  // InstalledKeyPath, RequiredFile, DownloadLocation
  w.U16(s.text_code_page);
  w.Zeros(8);  // reserved
  w.Zeros(4 * sh::kPageKindCount);
  static_assert(sh::kMinSize == 178);
  // The data area begins here, so the fixed part must be complete by now. This offset is patched
  // even when the count is 0, unlike those of PutText, which stay 0 for an empty text.
  w.PatchU32(sh::kButtonBarControls, uint32_t(w.size()));
  for (const auto& c : buttons) format::page_layout::WriteControlRecord(w, c);
  PutText(w, sh::kInstalledKeyPath, s.installed_key_path);
  PutText(w, sh::kRequiredFile, s.required_file);
  PutText(w, sh::kDownloadLocation, s.download_location);
  for (uint8_t kind : layout_kinds) {
    while (w.size() % 4 != 0) w.U8(0);
    // The kind is the index into the offset table, so kind 3 patches the field at kPageLayouts +
    // 12. Each kind must be below kPageKindCount, or the patch lands outside the table. Kinds that
    // are not listed keep offset 0.
    w.PatchU32(sh::kPageLayouts + 4 * kind, uint32_t(w.size()));
    w.Bytes(PageLayout(kind, s, variant_count, picture_widths));
  }
  return w.Take();
}

std::vector<uint8_t> TitleTextBody(const std::string& title) {
  ByteWriter w;
  w.CString(title);
  return w.Take();
}

std::vector<uint8_t> BackgroundStyleBody(const TitleStyle& style) {
  ByteWriter w;
  w.U32(style.shadow_color);
  w.U32(style.text_color);
  w.U32(style.alignment);
  WriteFont(w, style.font);
  // The size is fixed by the format, so a field added or dropped above stops the build of the
  // record here.
  if (w.size() != format::kBackgroundStyleSize) throw std::logic_error("BackgroundStyle size");
  return w.Take();
}

std::vector<uint8_t> SideBitmapsBody(const std::vector<Picture>& pictures) {
  ByteWriter w;
  w.U32(uint32_t(pictures.size()));
  size_t table = w.size();
  w.Zeros(4 * pictures.size());
  for (size_t i = 0; i < pictures.size(); ++i) {
    while (w.size() % 4 != 0) w.U8(0);
    // With two pictures the count and table take 12 bytes, so the first DIB starts at 12. If it is
    // 1065 bytes long it ends at 1077, and three zeros move the second to 1080.
    w.PatchU32(table + 4 * i, uint32_t(w.size()));
    w.Bytes(pictures[i].dib);
  }
  return w.Take();
}

std::vector<uint8_t> ResolutionListBody(const std::vector<Background>& backgrounds) {
  ByteWriter w;
  w.U32(uint32_t(backgrounds.size()));
  for (const Background& b : backgrounds) {
    w.I32(b.screen_width);
    w.I32(b.screen_height);
  }
  return w.Take();
}

bool HasLaunchEntries(const Variant& v, bool view) {
  for (const FileItem& f : v.files) {
    uint32_t event = (f.flags & ft::kEventMask) >> ft::kEventShift;
    // `view` picks one of two disjoint groups of launch entries: those with kView set or those
    // without it.
    if (event == ft::kEventLaunch && ((f.flags & ft::kView) != 0) == view) return true;
  }
  return false;
}

// The End page offers its View button and launch box, and the texts that speak of them,
// only to a Variant that has documents to view or programs to launch.
void DropUnusedEndTexts(const Variant& v, std::vector<std::string>& texts) {
  // The list is grown first so that index 7 exists. Texts are emptied and not erased, because a
  // text is known by its position in the group.
  if (texts.size() < 8) texts.resize(8);
  if (!HasLaunchEntries(v, true)) texts[3] = texts[6] = "";
  if (!HasLaunchEntries(v, false)) texts[4] = texts[7] = "";
}

std::vector<std::string> VariantMessages(const Variant& v, int group, const std::string& product,
                                         Style style) {
  std::vector<std::string> texts = DefaultMessages(group, product, style);
  // Unused defaults are dropped before the overrides are applied, so a text the variant gives
  // itself stays even when there is nothing to view or launch.
  if (uint32_t(group) == vt::kPageEnd) DropUnusedEndTexts(v, texts);
  for (const auto& [id, text] : v.messages) {
    if (id.first != group) continue;
    // An override may lie beyond the defaults: with 5 texts, index 7 grows the list to 8 and
    // leaves 5 and 6 empty.
    if (size_t(id.second) >= texts.size()) texts.resize(size_t(id.second) + 1);
    texts[size_t(id.second)] = text;
  }
  return texts;
}

std::vector<uint8_t> VariantTableBody(const Variant& v, const std::string& product, Style style) {
  ByteWriter w;
  w.U32(v.flags);
  w.U32(v.flags2);
  // The two flag words fill the first 8 bytes; zeros then reach up to kFolderKeyRoot. The text
  // offsets in these gaps are patched by the PutText calls below.
  w.Zeros(vt::kFolderKeyRoot - 8);
  w.U32(v.folder_key_root);
  w.Zeros(vt::kPageSequence - vt::kFolderKeyPath);
  // Unused slots are filled with the end mark. Pages beyond kPageSequenceSize are not written.
  for (size_t i = 0; i < vt::kPageSequenceSize; ++i)
    w.U8(i < v.pages.size() ? v.pages[i] : vt::kPageSequenceEnd);
  w.Zeros(3);
  w.Zeros(4 * vt::kGroupCount);
  static_assert(vt::kMinSize == 138);
  PutText(w, vt::kProductName, v.product_name);
  PutText(w, vt::kVariantName, v.variant_name);
  PutText(w, vt::kDefaultFolder, v.default_folder);
  PutText(w, vt::kFolderKeyPath, v.folder_key_path);
  PutText(w, vt::kFolderValueName, v.folder_value_name);
  PutText(w, vt::kFolderIniFile, v.folder_ini_file);
  PutText(w, vt::kFolderIniSection, v.folder_ini_section);
  PutText(w, vt::kFolderIniKey, v.folder_ini_key);
  for (int g = 0; g < kMessageGroupCount; ++g) {
    // Once language texts are present the first language supplies every group, and v.messages is
    // not consulted here.
    auto texts = v.language_messages.empty() ? VariantMessages(v, g, product, style)
                                             : v.language_messages.front().groups[size_t(g)];
    w.PatchU32(vt::kMessageGroups + 4 * g, uint32_t(w.size()));
    w.U16(uint16_t(texts.size()));
    for (const auto& t : texts) w.CString(t);
  }
  return w.Take();
}

// Builds an entry whose length varies: the flags and the destination alone decide which optional
// fields follow the fixed part. A value that is called for but not set is written as 0, so that
// the fields after it keep their places.
std::vector<uint8_t> FileEntryBytes(const FileItem& f, const Placement& p) {
  ByteWriter w;
  w.U16(0);  // size, patched below
  w.U16(f.kind);
  w.U16(f.icon_index);
  w.U32(p.payload_offset);
  w.U32(p.stored_size);
  w.U32(p.file_size);
  w.U32(p.checksum);
  w.U32(f.flags);
  w.U32(f.destination);
  w.U16(p.base_variant);  // patch entries only
  w.I32(p.base_entry);
  // Either flag brings in the whole 20-byte block, language included.
  if (f.flags & (ft::kCheckVersion | ft::kCheckLanguage)) {
    w.U32(f.version_ms.value_or(0));
    w.U32(f.version_ls.value_or(0));
    w.Zeros(8);
    w.U32(f.language.value_or(0));
  }
  if (f.flags & ft::kHasFileTimes) {
    FileTimes t = f.times.value_or(FileTimes{});
    for (uint64_t v : {t.creation, t.last_access, t.last_write}) {
      w.U32(uint32_t(v));
      w.U32(uint32_t(v >> 32));
    }
  }
  if (f.flags & ft::kInBlock) w.U32(p.block_offset);
  w.CString(f.name);
  for (const auto& item : f.shortcut_items) w.CString(item);
  if (f.destination == ft::kDestCustom) w.CString(f.custom_folder);
  // This must be tested before the cast below, which would turn a size of 65536 into 0.
  if (w.size() > 0xFFFF) throw std::length_error("entry of " + std::to_string(w.size()) + " bytes");
  w.PatchU16(ft::kSize, uint16_t(w.size()));
  return w.Take();
}

std::vector<uint8_t> FileTableBody(const std::vector<FileItem>& files,
                                   const std::vector<Placement>& placements) {
  ByteWriter w;
  w.U32(uint32_t(files.size()));
  // Files and placements are matched by index, so `placements` needs at least as many elements as
  // `files`.
  for (size_t i = 0; i < files.size(); ++i) w.Bytes(FileEntryBytes(files[i], placements[i]));
  return w.Take();
}

namespace {

namespace ul = format::uninstall_log;

// The length in the 8-byte header covers the body alone.
void LogRecord(ByteWriter& out, uint16_t type, const std::vector<uint8_t>& body) {
  out.U16(type);
  out.U16(0);
  out.U32(uint32_t(body.size()));
  out.Bytes(body);
}

void CountedString(ByteWriter& w, const std::string& s) {
  w.U16(uint16_t(s.size()));
  w.Bytes(s.data(), s.size());
}

}  // namespace

namespace ud = format::uninstaller_data;

// The path holds no root key; UninstallExtrasBody stores v.uninstall_key_root beside it.
std::string UninstallKeyPath(const std::string& product_name) {
  return "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + product_name;
}

std::vector<uint8_t> UninstallExtrasBody(const Variant& v) {
  ByteWriter out;
  // Keys the product made, removed by the uninstaller: the variant's own (file
  // associations), the manifest's, and the "Uninstall" entry, which goes last.
  std::vector<RemovedKey> keys;
  for (const auto& [root, path] : v.removed_keys) keys.push_back({root, path});
  if (v.uninstaller)
    keys.insert(keys.end(), v.uninstaller->registry_keys.begin(), v.uninstaller->registry_keys.end());
  if (!v.product_name.empty())
    keys.push_back({v.uninstall_key_root, UninstallKeyPath(v.product_name)});
  // Records for keys, values and extensions are left out when their lists are empty, while the
  // values record at the end is always written.
  if (!keys.empty()) {
    ByteWriter body;
    body.U32(uint32_t(keys.size()));
    for (const RemovedKey& k : keys) {
      body.U32(k.root);
      CountedString(body, k.path);
    }
    LogRecord(out, ul::kExtrasRegistryKeys, body.bytes());
  }
  // The values the variant writes (the "Uninstall" entry's among them), so that an
  // update can delete those its next version no longer writes.
  if (!v.registry.empty()) {
    ByteWriter body;
    body.U32(uint32_t(v.registry.size()));
    for (const format::lists::RegValue& value : v.registry) {
      body.U32(value.root);
      CountedString(body, value.key);
      CountedString(body, value.name);
    }
    LogRecord(out, ul::kExtrasRegistryValues, body.bytes());
  }
  if (v.uninstaller && !v.uninstaller->extensions.empty()) {
    ByteWriter body;
    body.U32(uint32_t(v.uninstaller->extensions.size()));
    for (const auto& e : v.uninstaller->extensions) CountedString(body, e);
    LogRecord(out, ul::kExtrasExtensions, body.bytes());
  }
  ByteWriter values;
  values.U32(ud::kLayoutVersion);
  values.U32(v.uninstaller && v.uninstaller->never_ask ? ud::kNeverAsk : 0);
  values.U32(0);
  LogRecord(out, ul::kExtrasValues, values.bytes());
  return out.Take();
}

std::array<std::string, 6> UninstallerTexts(const Variant& v, Style style) {
  std::array<std::string, 6> texts = DefaultUninstallerTexts(v.product_name, style);
  static_assert(ud::kTextCount == 6);
  // Overrides work text by text: an empty one in the manifest leaves the default in place.
  if (v.uninstaller)
    for (size_t i = 0; i < texts.size(); ++i)
      if (!v.uninstaller->texts[i].empty()) texts[i] = v.uninstaller->texts[i];
  return texts;
}

namespace {

void TextsBody(ByteWriter& w, const std::array<std::string, 6>& texts) {
  w.U16(uint16_t(texts.size()));
  for (const std::string& text : texts) CountedString(w, text);
}

}  // namespace

std::vector<uint8_t> UninstallerEntryData(const Variant& v, Style style) {
  ByteWriter texts;
  const auto& languages = v.language_messages;
  TextsBody(texts, languages.empty() ? UninstallerTexts(v, style) : languages.front().uninstaller);
  ByteWriter out;
  LogRecord(out, ul::kUninstallerTexts, texts.bytes());
  // The first language is already in the record above, which carries no language id. Further ones
  // start at index 1 and put their id before the texts; with no languages the loop does not run.
  for (size_t i = 1; i < languages.size(); ++i) {
    ByteWriter language;
    language.U16(languages[i].language_id);
    TextsBody(language, languages[i].uninstaller);
    LogRecord(out, ul::kLanguageTexts, language.bytes());
  }
  // The end record of a log still open, which the installer's log overwrites.
  uint8_t end[format::kRecordHeaderSize];
  ul::WriteLogEnd(0, end);
  out.Bytes(end, sizeof end);
  return out.Take();
}

}  // namespace ferry::builder
