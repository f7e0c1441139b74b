// What a Package holds, before it is laid out in bytes. The manifest reader and the
// --dir scanner fill it; the package writer turns it into records and payload.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "builder/architecture.h"
#include "builder/scope.h"
#include "format/languages_writer.h"
#include "format/lists_writer.h"
#include "format/records.h"
#include "format/setup_header.h"
#include "format/variant_table.h"

namespace ferry::builder {

namespace defaults {
namespace sh = format::setup_header;
namespace vt = format::variant_table;
inline constexpr uint32_t kSetupFlags =
    sh::kFullScreen | sh::kGradient | sh::kOverlappedWindow | sh::kTilePicture;
inline constexpr uint32_t kSetupOptions = sh::kButtonBarSeparator | sh::kKeepVisualStyles;
inline constexpr uint32_t kVariantFlags =
    vt::kFolderChangeable | vt::kRegisterUninstall | vt::kShowViewButton | vt::kShowLaunchOption;
inline constexpr uint32_t kVariantFlags2 = vt::kPageNameInTitle;
}  // namespace defaults

// kAutoWithoutLzma is no manifest's word: it is what `auto` becomes when no installer
// program at hand decodes LZMA (the smaller of zlib and bzip2, as before LZMA).
enum class Method { kZlib, kBzip2, kLzma, kAuto, kAutoWithoutLzma };

// A LOGFONTA, field by field.
struct Font {
  int32_t height = -11;
  int32_t width = 0;
  int32_t escapement = 0;
  int32_t orientation = 0;
  int32_t weight = 400;
  uint8_t italic = 0;
  uint8_t underline = 0;
  uint8_t strike_out = 0;
  uint8_t charset = 0;
  uint8_t out_precision = 0;
  uint8_t clip_precision = 0;
  uint8_t quality = 0;
  uint8_t pitch_and_family = 0;
  std::string face = "Arial";  // at most 31 characters
};

// A picture as the installer draws it: a packed DIB (40-byte BITMAPINFOHEADER, colour
// table, bottom-up pixel rows), without the BMP file header.
struct Picture {
  std::vector<uint8_t> dib;
  int32_t width = 0, height = 0;
  uint16_t bit_count = 0;
};

// One control of a page layout as the manifest changes it: a control whose id is in the
// default list is changed field by field (or removed), any other id is added.
struct ControlEdit {
  uint16_t id = 0;
  std::optional<uint16_t> kind;
  std::optional<uint32_t> style;     // besides WS_CHILD | WS_VISIBLE
  std::optional<bool> visible;
  std::optional<uint32_t> ex_style;
  std::optional<bool> edit_look;
  std::optional<std::array<int32_t, 4>> rect;  // left, top, right, bottom
  bool remove = false;
  std::string where;  // "ferry.toml:30: layouts.welcome.controls[0]", for messages
};

// A page layout as the manifest changes it; what it leaves out keeps its default.
struct LayoutEdit {
  std::optional<uint32_t> flags, page_color, text_color, edit_color;
  std::optional<int32_t> side_width;
  std::optional<uint32_t> side_color, side_picture;
  std::optional<int32_t> banner_height;
  std::optional<uint32_t> banner_color, banner_text_color, banner_picture;
  bool replace_controls = false, replace_banner_controls = false;
  std::vector<ControlEdit> controls, banner_controls;
};

// The wizard's look and wording: `classic`, the full-screen gradient and the original
// texts, as manifests without `style` have always built; `modern`, a windowed wizard in
// the system's dialog font with today's wording (the default of `ferry new` and --dir).
enum class Style { kClassic, kModern };

struct Setup {
  Style style = Style::kClassic;
  bool font_given = false;  // [setup.font]: the wizard keeps the vendor's font in every language
  uint32_t flags = defaults::kSetupFlags;
  uint32_t back_color_top = 0x00FF0000;
  uint32_t back_color_bottom = 0x00000000;
  int32_t frame_width = 490;
  int32_t frame_height = 348;
  uint32_t options = defaults::kSetupOptions;
  Font font;
  uint32_t button_bar_color = 0xFFFFFFFF;
  int32_t button_bar_height = 48;
  // The SetupHeader's record of the texts' code page (EncodePackageTexts sets it): 0 for
  // 1252, the code page for another, 65001 for UTF-8.
  uint16_t text_code_page = 0;
  uint32_t installed_key_root = 0;  // a predefined root handle value, 0 = none
  std::string installed_key_path;
  std::string required_file;
  std::string download_location;
  // Page kinds that get a layout; empty means every kind named by a page sequence.
  std::vector<uint8_t> layout_kinds;
  // SideBitmaps index shown on the Welcome and End pages; unset: the builder's own
  // picture (FinishModel adds it to the side bitmaps).
  std::optional<uint32_t> side_picture;
  uint32_t banner_picture = 0;  // SideBitmaps index shown in the other pages' banner
  std::map<uint8_t, LayoutEdit> layouts;  // by page kind
  LayoutEdit button_bar;                  // its controls only
};

// A background picture and the screen size it is made for (a ResolutionList entry).
struct Background {
  int32_t screen_width = 0, screen_height = 0;
  Picture picture;
};

// BackgroundStyle: the title drawn on the background window.
struct TitleStyle {
  uint32_t shadow_color = 0x00000000;
  uint32_t text_color = 0x00FFFFFF;
  uint32_t alignment = 0;  // 0 left, other values right
  Font font{50, 0, 0, 0, 900, 1, 0, 0, 1, 0, 0, 2, 0, "Arial"};
};

struct FileTimes {
  uint64_t creation = 0, last_access = 0, last_write = 0;  // FILETIME values
};

// The base a file may be stored as a patch against: the file of that item-0 name in
// another Variant of the Package.
struct PatchBaseRef {
  size_t variant = 0;
  std::string name;
};

struct FileItem {
  std::filesystem::path source;  // empty for folder entries and external files
  std::string name;              // item 0, Windows separators
  uint32_t destination = 0;
  std::string custom_folder;     // item 9, destination code 8 only
  uint32_t flags = 0;
  uint16_t kind = 0;
  uint16_t icon_index = 0;
  std::array<std::string, 8> shortcut_items;  // items 1 to 8
  std::optional<Method> method;  // else the build's method
  bool keep_times = true;
  std::optional<FileTimes> times;  // explicit times override the source file's
  // The version block (flags CheckVersion or CheckLanguage); read from the file's
  // VERSIONINFO resource unless the manifest gives it.
  std::optional<uint32_t> version_ms, version_ls, language;
  // A named base (`patch-base`); Variant::patch_from gives one to every file by name.
  std::optional<PatchBaseRef> patch_base;
  // Filled by the writer for entries that carry data.
  std::vector<uint8_t> inline_data;  // data that is not read from `source` (the uninstaller)
  std::string key;                   // its key path, "variant[0].files[3]"
};

// A registry key the uninstaller removes with its subkeys (record 4663).
struct RemovedKey {
  uint32_t root = 1;  // root key code
  std::string path;
};

struct UninstallerImage {
  // An executable that becomes the UninstallerImage record; empty: Ferry's own
  // uninstaller (ferry-uninstall.exe, BuildOptions::uninstaller).
  std::filesystem::path image;
  std::string name = "Uninstall.exe";
  std::vector<std::string> extensions;  // record 4665
  std::vector<RemovedKey> registry_keys;  // record 4663, with the "Uninstall" entry
  // The texts of its dialogs (record 4660), by format::uninstaller_data::TextId; an
  // empty one is filled from the product name.
  std::array<std::string, 6> texts;
  bool never_ask = false;    // record 4666: no question and no result box
  std::string display_icon;  // the "Uninstall" entry's DisplayIcon (variables allowed)
};

// A document type the product opens: registry values under HKEY_CLASSES_ROOT.
struct Association {
  std::string extension;    // without the dot
  std::string type;         // the file type's (ProgID's) name
  std::string description;  // shown by Explorer; empty: none
  std::string program;      // a path with variables
  std::string arguments;    // before the document, e.g. "/open"
  int icon_index = 0;
};

// One language's texts for a Variant, resolved from the language's message set, the
// product and the vendor's overrides (builder/languages.cpp, ResolveLanguages).
struct LanguageMessages {
  std::string code;  // as Model::languages names it
  uint16_t language_id = 0;
  std::array<std::vector<std::string>, format::variant_table::kGroupCount> groups;
  std::array<std::string, 6> uninstaller;  // record 4660's texts (4667 for further languages)
};

using MessageOverrides = std::map<std::pair<int, int>, std::string>;

struct Variant {
  uint32_t flags = defaults::kVariantFlags;
  uint32_t flags2 = defaults::kVariantFlags2;
  std::string product_name;
  std::string variant_name = "Default";
  std::string default_folder;
  uint32_t folder_key_root = 2;  // a root key code, with the view of the Package's registry
  std::string folder_key_path, folder_value_name;
  std::string folder_ini_file, folder_ini_section, folder_ini_key;
  std::vector<uint8_t> pages{format::variant_table::kPageWelcome, format::variant_table::kPageDirectory,
                             format::variant_table::kPageConfirmation,
                             format::variant_table::kPageInstalling, format::variant_table::kPageEnd};
  MessageOverrides messages;  // overrides by MessageId, in the Package's first language
  // [variant.messages.CODE]: overrides in a further language, by its code as
  // Model::languages names it.
  std::map<std::string, MessageOverrides> language_overrides;
  // Every text of every language, one entry per Model::languages in its order (the first
  // goes into the VariantTable, the others into VariantMessages records); empty until
  // ResolveLanguages.
  std::vector<LanguageMessages> language_messages;
  // Every variant gets Ferry's uninstaller unless the manifest says `uninstaller = false`.
  std::optional<UninstallerImage> uninstaller = UninstallerImage{};
  std::vector<FileItem> files;
  // `patch-from`: files are stored as patches against this Variant's files of the same
  // name when that is smaller.
  std::optional<size_t> patch_from;
  // The system changes made after copying: INI values, registry values, file patches.
  std::vector<format::lists::IniValue> ini;
  std::vector<format::lists::RegValue> registry;
  std::vector<format::lists::FilePatch> patches;
  // Registry keys the uninstaller removes besides the "Uninstall" entry: (root code, path).
  std::vector<std::pair<uint32_t, std::string>> removed_keys;
  // The root key code of the product's "Uninstall" entry, its key and the values the
  // builder adds: HKLM, in the 64-bit view for a 64-bit product (FinishModel sets it).
  uint32_t uninstall_key_root = 2;
};

// Where each setting came from, for messages: "ferry.toml:12: variant[0].pages" by the
// key path "variant[0].pages". A key without an entry is named by its path alone.
struct Locations {
  std::map<std::string, std::string> at;
  std::string Of(const std::string& key) const {
    auto it = at.find(key);
    return it != at.end() ? it->second : key;
  }
};

// [product] keys of updates over an installed copy: the Product record's fields.
struct ProductUpdate {
  std::string id;  // [product] id; empty: derived from the product name (FinishModel)
  bool allow_folder_change = false;
  bool allow_downgrade = false;
  bool close_applications = true;
  uint32_t close_timeout_seconds = 10;
  bool restart_applications = true;
};

struct Model {
  std::string product;  // the name put into the default texts
  std::string title;    // TitleText
  std::string version;    // the "Uninstall" entry's DisplayVersion, when given
  std::string publisher;  // its Publisher, when given
  ProductUpdate update;
  Setup setup;
  TitleStyle title_style;
  std::vector<Picture> side_bitmaps;  // SideBitmaps 1..N
  std::vector<Background> backgrounds;  // ResolutionList and BackgroundBitmap records
  std::vector<Variant> variants;
  uint64_t volume_size = 0;  // 0: the whole payload stays in the installer
  std::optional<Method> default_method;  // the manifest's [package] method
  std::optional<bool> solid;             // [package] solid; unset: solid when the method is lzma
  uint32_t lzma_dictionary = format::kLzmaMaxDictionary;  // [package] lzma-dictionary: the largest
  // Texts and names are written in this ANSI code page when every one of them fits it;
  // otherwise, or with `[package] text-encoding = "utf-8"`, in UTF-8.
  uint32_t code_page = 1252;
  bool force_utf8 = false;
  // [product] languages: the message sets the Package carries, by code, the first the
  // fallback; ["en"] unless the manifest says otherwise.
  std::vector<std::string> languages{"en"};
  // The Languages record (ResolveLanguages): one entry per language, with its LANGID, its
  // own name and the wizard's fonts for it; empty when the Package carries no record.
  std::vector<format::languages::Language> language_list;
  Scope scope = Scope::kMachine;
  Scope ask_default = Scope::kUser;  // a silent run's answer when the scope is kAsk
  Architecture architecture = Architecture::kX86;
  Locations where;
  // What the checks found that builds but may not do what the vendor expects: "where: why".
  std::vector<std::string> warnings;
};

}  // namespace ferry::builder
