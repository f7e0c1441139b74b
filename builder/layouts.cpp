/*
 * Computes where each control of a wizard page, its banner and the button bar goes, applies the
 * manifest's edits and writes the result as bytes. PageLayoutSpec settles the pane sizes first,
 * because colours, pictures, flags and the area left for the page all follow from them. It then
 * builds the page's default controls for that area and runs ApplyControlEdits over them.
 * LayoutBytes turns the finished LayoutSpec into a header followed by the control records. Control
 * ids tie the parts together: edits find controls by id, and ControlMessage maps an id to the text
 * it shows.
 */
#include "builder/layouts.h"

#include <algorithm>

#include "format/byte_writer.h"
#include "format/control_ids.h"
#include "format/variant_table.h"

namespace ferry::builder {
namespace {

using format::page_layout::ControlRecord;
namespace pl = format::page_layout;
namespace vt = format::variant_table;
namespace cid = format::control_id;

// Window and control styles, as the Win32 headers define them.
constexpr uint32_t WS_CHILD = 0x40000000, WS_VISIBLE = 0x10000000, WS_TABSTOP = 0x00010000,
                   WS_GROUP = 0x00020000, WS_VSCROLL = 0x00200000;
constexpr uint32_t ES_MULTILINE = 0x4, ES_AUTOHSCROLL = 0x80, ES_READONLY = 0x800;
constexpr uint32_t BS_DEFPUSHBUTTON = 0x1, BS_AUTOCHECKBOX = 0x3, BS_GROUPBOX = 0x7,
                   BS_AUTORADIOBUTTON = 0x9;
constexpr uint32_t SS_RIGHT = 0x2, SS_LEFTNOWORDWRAP = 0xC;
constexpr uint32_t WS_EX_NOPARENTNOTIFY = 0x4, WS_EX_CLIENTEDGE = 0x200;
// Put into every control's style, also when an edit gives its own style.
constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;

constexpr int32_t kSideWidth = 164;
// Colours are Win32 COLORREFs, 0x00BBGGRR, so blue is the high byte: 0x00A05A1E below is red 30,
// green 90, blue 160.
constexpr uint32_t kSideColor = 0x00800000;  // dark blue
constexpr uint32_t kModernSideColor = 0x00A05A1E;  // the modern side picture's blue
constexpr int32_t kBannerHeight = 58;
constexpr uint32_t kWhite = 0x00FFFFFF;
// Stands for the system's colour. Its top byte is set, so it cannot be mistaken for a 0x00BBGGRR
// value.
constexpr uint32_t kSystem = 0xFFFFFFFF;
constexpr int kMargin = 16;

// The last four arguments are edges, not a width and height, here and in the helpers below. There
// is no tab stop, so the Tab key passes over plain page text.
ControlRecord Text(uint16_t id, int l, int t, int r, int b) {
  return {pl::kRichEdit, id, kChild | ES_READONLY | ES_MULTILINE, WS_EX_NOPARENTNOTIFY, 0,
          l, t, r, b};
}

// Has a tab stop and a scroll bar, so that a text longer than the box can be reached and scrolled
// from the keyboard.
ControlRecord TextBox(uint16_t id, int l, int t, int r, int b) {
  return {pl::kRichEdit, id, kChild | WS_TABSTOP | WS_VSCROLL | ES_READONLY | ES_MULTILINE,
          WS_EX_CLIENTEDGE, pl::kControlEditLook, l, t, r, b};
}

ControlRecord Label(uint16_t id, uint32_t style, int l, int t, int r, int b) {
  return {pl::kStatic, id, kChild | style, WS_EX_NOPARENTNOTIFY, 0, l, t, r, b};
}

// `kind` and the BS_ type in `style` must agree, since nothing here derives one from the other.
ControlRecord Button(uint16_t kind, uint16_t id, uint32_t style, int l, int t, int r, int b) {
  return {kind, id, kChild | style, 0, 0, l, t, r, b};
}

// What remains of the frame once the side pane, the banner and the button bar are taken off.
// Control positions are relative to this window, not to the frame.
struct Area {
  int w, h;  // the page window's size
};

// The first three texts have fixed places and the last takes the rest, so it has a positive height
// only when the page is more than 208 high.
std::vector<ControlRecord> WelcomeControls(Area a) {
  int r = a.w - kMargin;
  return {Text(cid::kPageText, kMargin, 16, r, 76), Text(cid::kPageText + 1, kMargin, 84, r, 124),
          Text(cid::kPageText + 2, kMargin, 132, r, 184),
          Text(cid::kPageText + 3, kMargin, 192, r, a.h - 16)};
}

std::vector<ControlRecord> InformationControls(Area a) {
  return {TextBox(cid::kPageText, kMargin, 12, a.w - kMargin, a.h - 12)};
}

// The radio buttons hang from the bottom edge and the licence box takes what is left. With a
// height of 300 the box runs from 32 to 244, and the buttons from 250 to 268 and from 272 to 290.
// WS_GROUP on the first button alone makes the two exclude each other.
std::vector<ControlRecord> LicenseControls(Area a) {
  int r = a.w - kMargin;
  return {
      Text(cid::kPageText, kMargin, 8, r, 28),
      TextBox(cid::kPageText + 1, kMargin, 32, r, a.h - 56),
      Button(pl::kRadioButton, cid::kAgree, WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, kMargin,
             a.h - 50, r, a.h - 32),
      Button(pl::kRadioButton, cid::kDisagree, BS_AUTORADIOBUTTON, kMargin, a.h - 28, r, a.h - 10)};
}

// There is no control kPageText on this page; its texts begin at kPageText + 1. The folder field
// gives way to the browse button, 32 wide with a gap of 8, while the space figures keep fixed
// columns that end at 300 whatever the page's width.
std::vector<ControlRecord> DirectoryControls(Area a) {
  int r = a.w - kMargin;
  return {Text(cid::kPageText + 1, kMargin, 8, r, 28),
          Text(cid::kPageText + 2, kMargin, 32, r, 64),
          {pl::kEdit, cid::kFolderField, kChild | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 0,
           kMargin, 76, r - 40, 98},
          Button(pl::kPushButton, cid::kBrowseButton, WS_TABSTOP, r - 32, 76, r, 98),
          Label(cid::kNeededLabel, SS_LEFTNOWORDWRAP, kMargin, 120, 200, 136),
          Label(cid::kSpaceNeeded, SS_RIGHT, 200, 120, 300, 136),
          Label(cid::kAvailableLabel, SS_LEFTNOWORDWRAP, kMargin, 140, 200, 156),
          Label(cid::kSpaceAvailable, SS_RIGHT, 200, 140, 300, 156),
          Text(cid::kPageText + 3, kMargin, 176, r, a.h - 12)};
}

std::vector<ControlRecord> ConfirmationControls(Area a) {
  int r = a.w - kMargin;
  return {Text(cid::kPageText, kMargin, 12, r, 44), Text(cid::kPageText + 1, kMargin, 52, r, 100),
          Text(cid::kPageText + 2, kMargin, 108, r, 140),
          Text(cid::kPageText + 3, kMargin, 160, r, a.h - 12)};
}

// Both styles use the same ids except for the group box, so an edit of any other control here
// works in either style. The file name does not wrap, because a second line would run into the
// bar.
std::vector<ControlRecord> InstallingControls(Area a, Style style) {
  int r = a.w - kMargin;
  if (style == Style::kModern)  // no group box: the label, the bar and the text on the page
    return {Text(cid::kPageText, kMargin, 16, 80, 34),
            Label(cid::kFileNameText, SS_LEFTNOWORDWRAP, 84, 16, r, 34),
            {pl::kProgressBar, cid::kProgressBar, kChild, 0, 0, kMargin, 42, r - 48, 60},
            Label(cid::kPercentText, SS_RIGHT, r - 44, 43, r, 60),
            Text(cid::kPageText + 1, kMargin, 84, r, a.h - 12)};
  return {Button(pl::kGroupBox, cid::kProgressGroup, BS_GROUPBOX, kMargin, 8, r, 120),
          Text(cid::kPageText, kMargin + 10, 32, 80, 50),
          Label(cid::kFileNameText, SS_LEFTNOWORDWRAP, 84, 32, r - 10, 50),
          {pl::kProgressBar, cid::kProgressBar, kChild, 0, 0, kMargin + 10, 62, r - 64, 82},
          Label(cid::kPercentText, SS_RIGHT, r - 56, 64, r - 10, 82),
          Text(cid::kPageText + 1, kMargin, 136, r, a.h - 12)};
}

// Only the width adapts. The vertical places are fixed and end at 272, so a lower page cuts off
// the launch box.
std::vector<ControlRecord> EndControls(Area a) {
  int r = a.w - kMargin;
  return {
      Text(cid::kPageText, kMargin, 16, r, 100),
      Text(cid::kPageText + 1, kMargin, 108, r, 140),
      Text(cid::kPageText + 2, kMargin, 148, r, 180),
      Text(cid::kPageText + 3, kMargin, 188, r, 212),
      Button(pl::kPushButton, cid::kViewButton, WS_TABSTOP, kMargin, 220, kMargin + 120, 243),
      Button(pl::kCheckBox, cid::kLaunchBox, WS_TABSTOP | BS_AUTOCHECKBOX, kMargin, 252, r, 272)};
}

// Radio buttons fill columns of eight, top to bottom. On a page 500 wide a column is (500 - 64) /
// 2 = 218, so the tenth Variant (i = 9) is in the second column, second row: x = 250, y = 54,
// right edge 460. The ids run on from kFirstVersion in the order of the Variants.
std::vector<ControlRecord> VersionControls(Area a, int variant_count) {
  int r = a.w - kMargin;
  std::vector<ControlRecord> list{Text(cid::kPageText, kMargin, 8, r, 28)};
  int column_width = (a.w - 2 * 32) / 2;
  for (int i = 0; i < variant_count && i < int(vt::kMaxVariants); ++i) {
    int x = 32 + (i / 8) * column_width, y = 34 + 20 * (i % 8);
    // WS_GROUP only on the first button, so that all of them form one group in which a single
    // choice holds.
    uint32_t style = WS_TABSTOP | BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP : 0);
    list.push_back(Button(pl::kRadioButton, uint16_t(cid::kFirstVersion + i), style, x, y,
                          x + column_width - 8, y + 18));
  }
  list.push_back(Text(cid::kPageText + 1, kMargin, a.h - 36, r, a.h - 12));
  return list;
}

// The panes' default colours and separator lines. Classic: system-coloured pages, a dark
// blue side pane and a white banner, each with a 3D line. Modern: white pages; the side
// picture meets the page without a line; the white banner keeps its line to stand
// apart from the white page below it.
struct Palette {
  uint32_t page, side, banner;
  bool side_separator;
};

// These are defaults for panes that exist: PageLayoutSpec uses the side and banner colours only
// where the pane's size is not 0.
Palette PaletteOf(Style style) {
  if (style == Style::kModern) return {kWhite, kModernSideColor, kWhite, false};
  return {kSystem, kSideColor, kWhite, true};
}

// Decides the default only; a layout edit can give any page a side pane, a banner, both or
// neither.
bool HasSidePane(int kind) { return kind == vt::kPageWelcome || kind == vt::kPageEnd; }

// A kind without a default page begins with no controls, and edits may still add some.
std::vector<ControlRecord> PageControls(int kind, Area area, int variant_count, Style style) {
  switch (kind) {
    case vt::kPageWelcome: return WelcomeControls(area);
    case vt::kPageInformation: return InformationControls(area);
    case vt::kPageLicense: return LicenseControls(area);
    case vt::kPageDirectory: return DirectoryControls(area);
    case vt::kPageConfirmation: return ConfirmationControls(area);
    case vt::kPageInstalling: return InstallingControls(area, style);
    case vt::kPageEnd: return EndControls(area);
    case vt::kPageVersion: return VersionControls(area, variant_count);
    default: return {};
  }
}

// The page title and subtitle, left of a picture at the banner's right.
std::vector<ControlRecord> BannerControls(int banner_width, int banner_height, int picture_width) {
  // With a height of 58 the title's top is min(8, 29 - 21) = 8, so the title takes 8 to 26 and the
  // subtitle 28 to 52. A height of 40 gives -1, which is raised to 2. In a very low banner the
  // subtitle still keeps a height of 1, so its rectangle never turns over. A picture 50 wide moves
  // the right edge in by 58.
  int r = banner_width - kMargin - (picture_width > 0 ? picture_width + 8 : 0);
  int title_top = std::max(2, std::min(8, banner_height / 2 - 21));
  return {Text(cid::kBannerTitle, kMargin, title_top, r, title_top + 18),
          Text(cid::kBannerSubtitle, kMargin + 12, title_top + 20, r,
               std::max(title_top + 21, banner_height - 6))};
}

constexpr Named kClasses[] = {
    {"static", pl::kStatic},         {"edit", pl::kEdit},
    {"button", pl::kPushButton},     {"check-box", pl::kCheckBox},
    {"radio-button", pl::kRadioButton}, {"group-box", pl::kGroupBox},
    {"progress-bar", pl::kProgressBar}, {"rich-edit", pl::kRichEdit},
};

// Styles by their Win32 names. Button and static types are numbers in the low bits,
// not single bits: a list names one of them at most.
constexpr Named kStyles[] = {
    {"WS_VISIBLE", WS_VISIBLE}, {"WS_DISABLED", 0x08000000}, {"WS_CLIPSIBLINGS", 0x04000000},
    {"WS_BORDER", 0x00800000}, {"WS_VSCROLL", WS_VSCROLL}, {"WS_HSCROLL", 0x00100000},
    {"WS_GROUP", WS_GROUP}, {"WS_TABSTOP", WS_TABSTOP},
    {"ES_LEFT", 0x0}, {"ES_CENTER", 0x1}, {"ES_RIGHT", 0x2}, {"ES_MULTILINE", ES_MULTILINE},
    {"ES_UPPERCASE", 0x8}, {"ES_LOWERCASE", 0x10}, {"ES_PASSWORD", 0x20},
    {"ES_AUTOVSCROLL", 0x40}, {"ES_AUTOHSCROLL", ES_AUTOHSCROLL}, {"ES_NOHIDESEL", 0x100},
    {"ES_READONLY", ES_READONLY}, {"ES_WANTRETURN", 0x1000}, {"ES_NUMBER", 0x2000},
    {"BS_PUSHBUTTON", 0x0}, {"BS_DEFPUSHBUTTON", BS_DEFPUSHBUTTON}, {"BS_CHECKBOX", 0x2},
    {"BS_AUTOCHECKBOX", BS_AUTOCHECKBOX}, {"BS_RADIOBUTTON", 0x4}, {"BS_3STATE", 0x5},
    {"BS_AUTO3STATE", 0x6}, {"BS_GROUPBOX", BS_GROUPBOX}, {"BS_AUTORADIOBUTTON", BS_AUTORADIOBUTTON},
    {"BS_LEFTTEXT", 0x20}, {"BS_MULTILINE", 0x2000}, {"BS_FLAT", 0x8000},
    {"SS_LEFT", 0x0}, {"SS_CENTER", 0x1}, {"SS_RIGHT", SS_RIGHT}, {"SS_BLACKRECT", 0x4},
    {"SS_GRAYRECT", 0x5}, {"SS_WHITERECT", 0x6}, {"SS_BLACKFRAME", 0x7}, {"SS_GRAYFRAME", 0x8},
    {"SS_WHITEFRAME", 0x9}, {"SS_SIMPLE", 0xB}, {"SS_LEFTNOWORDWRAP", SS_LEFTNOWORDWRAP},
    {"SS_ETCHEDHORZ", 0x10}, {"SS_ETCHEDVERT", 0x11}, {"SS_ETCHEDFRAME", 0x12},
    {"SS_NOPREFIX", 0x80}, {"SS_CENTERIMAGE", 0x200}, {"SS_SUNKEN", 0x1000},
    {"SS_ENDELLIPSIS", 0x4000}, {"SS_PATHELLIPSIS", 0x8000},
    {"PBS_SMOOTH", 0x1},
};
constexpr Named kExStyles[] = {
    {"WS_EX_DLGMODALFRAME", 0x1}, {"WS_EX_NOPARENTNOTIFY", WS_EX_NOPARENTNOTIFY},
    {"WS_EX_TRANSPARENT", 0x20}, {"WS_EX_WINDOWEDGE", 0x100}, {"WS_EX_CLIENTEDGE", WS_EX_CLIENTEDGE},
    {"WS_EX_RIGHT", 0x1000}, {"WS_EX_STATICEDGE", 0x20000},
};
constexpr Named kLayoutFlags[] = {
    {"side-separator", pl::kSideSeparator},
    {"side-center-picture", pl::kSideCenterPicture},
    {"side-picture-frame", pl::kSidePictureFrame},
    {"banner-separator", pl::kBannerSeparator},
    {"banner-center-picture", pl::kBannerCenterPicture},
    {"banner-picture-frame", pl::kBannerPictureFrame},
    {"banner-picture-right", pl::kBannerPictureRight},
};

// What a new control of a class is without a `style`: as the default pages make them.
ControlRecord NewControl(uint16_t kind) {
  // The control comes back with id 0 and an empty rectangle, both of which ApplyControlEdits must
  // fill in.
  switch (kind) {
    case pl::kStatic: return Label(0, 0, 0, 0, 0, 0);
    case pl::kEdit: return {pl::kEdit, 0, kChild | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 0, 0, 0, 0, 0};
    case pl::kPushButton: return Button(kind, 0, WS_TABSTOP, 0, 0, 0, 0);
    case pl::kCheckBox: return Button(kind, 0, WS_TABSTOP | BS_AUTOCHECKBOX, 0, 0, 0, 0);
    // No WS_GROUP, so a new radio button joins the group of the buttons before it. One that is to
    // begin a group needs it in its `style`.
    case pl::kRadioButton: return Button(kind, 0, WS_TABSTOP | BS_AUTORADIOBUTTON, 0, 0, 0, 0);
    case pl::kGroupBox: return Button(kind, 0, BS_GROUPBOX, 0, 0, 0, 0);
    case pl::kProgressBar: return {pl::kProgressBar, 0, kChild, 0, 0, 0, 0, 0, 0};
    default: return Text(0, 0, 0, 0, 0);
  }
}

// Edits run in order and each sees what the earlier ones did, so a control can be added by one
// edit and changed or removed by a later one. When an edit throws, the edits before it have
// already changed the list, so the caller must not go on with it.
void ApplyControlEdits(std::vector<ControlRecord>& list, bool replace,
                       const std::vector<ControlEdit>& edits) {
  // After a replace no default control is left to fall back on, so the first edit of each id has
  // to bring a class and a rect.
  if (replace) list.clear();
  for (const ControlEdit& e : edits) {
    auto it = std::find_if(list.begin(), list.end(), [&](const ControlRecord& c) { return c.id == e.id; });
    if (e.remove) {
      if (it == list.end())
        throw LayoutError(e.where + ": there is no control " + std::to_string(e.id) + " to remove");
      list.erase(it);
      continue;
    }
    if (it == list.end()) {
      if (!e.kind)
        throw LayoutError(e.where + ": control " + std::to_string(e.id) +
                          " is not one of the page's controls; a new control needs a class");
      if (!e.rect)
        throw LayoutError(e.where + ": control " + std::to_string(e.id) +
                          " is not one of the page's controls; a new control needs a rect");
      ControlRecord c = NewControl(*e.kind);
      c.id = e.id;
      list.push_back(c);
      // Looked up again because push_back may have moved the list's storage and made the old
      // iterator invalid.
      it = list.end() - 1;
    } else if (e.kind && *e.kind != it->kind) {
      // A new class starts from that class's own defaults, since style bits of the old class would
      // mean something else in the new one. Only the id and the rectangle carry over. An edit that
      // names the class the control already has skips this and keeps its style.
      ControlRecord c = NewControl(*e.kind);
      c.id = it->id;
      c.left = it->left, c.top = it->top, c.right = it->right, c.bottom = it->bottom;
      *it = c;
    }
    ControlRecord& c = *it;
    // A given style replaces the old one whole, apart from kChild. As kChild includes WS_VISIBLE,
    // leaving that name out does not hide the control; only `visible` does, which is why it is
    // applied after the style.
    if (e.style) c.style = kChild | *e.style;
    if (e.visible) c.style = *e.visible ? c.style | WS_VISIBLE : c.style & ~WS_VISIBLE;
    if (e.ex_style) c.ex_style = *e.ex_style;
    // Changes this one bit and leaves the other flags as they are.
    if (e.edit_look) c.flags = *e.edit_look ? c.flags | pl::kControlEditLook : c.flags & ~pl::kControlEditLook;
    if (e.rect) {
      auto [l, t, r, b] = *e.rect;
      c.left = l, c.top = t, c.right = r, c.bottom = b;
    }
  }
}

// Pictures count from 1, so index 1 reads widths[0]. Index 0 (no picture) and an index beyond the
// list give 0, and then the banner texts leave no room for a picture.
int32_t PictureWidth(const std::vector<int32_t>& widths, uint32_t index) {
  return index >= 1 && index <= widths.size() ? widths[index - 1] : 0;
}

}  // namespace

// The spans point at constexpr arrays with static storage, so they stay valid as long as the
// program runs.
std::span<const Named> ControlClassNames() { return kClasses; }
// Several names share a value, because its meaning depends on the control's class: 0x4 is
// ES_MULTILINE, BS_RADIOBUTTON and SS_BLACKRECT. A name leads to one value, but a value does not
// lead back to one name.
std::span<const Named> ControlStyleNames() { return kStyles; }
std::span<const Named> ControlExStyleNames() { return kExStyles; }
std::span<const Named> LayoutFlagNames() { return kLayoutFlags; }

// With a frame 500 wide and a bar 47 high, Back runs from 247 to 322, Next from 331 to 406 and
// Exit from 415 to 490, all from 12 to 35. The edits come afterwards, so the rects they give are
// taken as they are.
std::vector<ControlRecord> ButtonBarControls(const Setup& s) {
  int w = s.frame_width, top = s.button_bar_height - 35, bottom = s.button_bar_height - 12;
  std::vector<ControlRecord> list{
      Button(pl::kPushButton, cid::kBackButton, WS_TABSTOP, w - 253, top, w - 178, bottom),
      Button(pl::kPushButton, cid::kNextButton, WS_TABSTOP | BS_DEFPUSHBUTTON, w - 169, top, w - 94,
             bottom),
      Button(pl::kPushButton, cid::kExitButton, WS_TABSTOP, w - 85, top, w - 10, bottom)};
  ApplyControlEdits(list, s.button_bar.replace_controls, s.button_bar.controls);
  return list;
}

LayoutSpec PageLayoutSpec(int kind, const Setup& s, int variant_count,
                          const std::vector<int32_t>& picture_widths) {
  static const LayoutEdit kNoEdit;
  auto found = s.layouts.find(uint8_t(kind));
  const LayoutEdit& e = found != s.layouts.end() ? found->second : kNoEdit;
  bool side = HasSidePane(kind);
  Palette palette = PaletteOf(s.style);
  LayoutSpec l;
  // An edit of 0 differs from no edit: it removes the pane. On the Welcome page a side width of 0
  // also turns the default side colour, picture and separator off in the lines below, so the two
  // sizes must be settled before anything else.
  l.side_width = e.side_width.value_or(side ? kSideWidth : 0);
  l.banner_height = e.banner_height.value_or(side ? 0 : kBannerHeight);
  l.page_color = e.page_color.value_or(palette.page);
  l.text_color = e.text_color.value_or(kSystem);
  l.edit_color = e.edit_color.value_or(kSystem);
  l.side_color = e.side_color.value_or(l.side_width != 0 ? palette.side : kSystem);
  // A common picture that is not chosen yet counts as none, which lets FinishLook call this before
  // it has made one.
  l.side_picture = e.side_picture.value_or(l.side_width != 0 ? s.side_picture.value_or(0) : 0);
  l.banner_color = e.banner_color.value_or(l.banner_height != 0 ? palette.banner : kSystem);
  l.banner_text_color = e.banner_text_color.value_or(kSystem);
  l.banner_picture = e.banner_picture.value_or(l.banner_height != 0 ? s.banner_picture : 0);
  uint32_t flags = 0;
  if (l.side_width != 0 && palette.side_separator) flags |= pl::kSideSeparator;
  if (l.banner_height != 0) flags |= pl::kBannerSeparator;
  if (l.banner_picture != 0) flags |= pl::kBannerCenterPicture | pl::kBannerPictureRight;
  // The manifest's flags replace the derived set instead of adding to it, so they must also name
  // the default flags that are to stay.
  l.flags = e.flags.value_or(flags);

  // With a frame of 500 x 360 and a bar of 47, a page with the default side pane gets 336 x 313,
  // and one with the default banner 500 x 255.
  Area area{s.frame_width - l.side_width, s.frame_height - s.button_bar_height - l.banner_height};
  l.page_controls = PageControls(kind, area, variant_count, s.style);
  if (l.banner_height != 0) {
    // Reads the flags after the manifest's change, so room is kept only for a picture that really
    // stands at the right.
    int32_t picture = (l.flags & pl::kBannerPictureRight) ? PictureWidth(picture_widths, l.banner_picture) : 0;
    l.banner_controls = BannerControls(s.frame_width - l.side_width, l.banner_height, picture);
  }
  // Edits come last and their rects are not fitted to the area, so they win over the computed
  // places. The banner list takes edits even when the banner's height is 0.
  ApplyControlEdits(l.page_controls, e.replace_controls, e.controls);
  ApplyControlEdits(l.banner_controls, e.replace_banner_controls, e.banner_controls);
  return l;
}

std::vector<uint8_t> LayoutBytes(const LayoutSpec& l) {
  // Each count is stored in 16 bits, so a longer list would be cut to a wrong number without this
  // check.
  if (l.page_controls.size() > 0xFFFF || l.banner_controls.size() > 0xFFFF)
    throw LayoutError("more than 65535 controls in one list");
  // The order and width of these writes are the binary format the wizard reads, so a field cannot
  // be moved or resized here alone.
  format::ByteWriter w;
  w.U32(l.flags);
  w.U32(l.page_color);
  w.U32(l.text_color);
  w.U32(l.edit_color);
  w.I32(l.side_width);
  w.U32(l.side_color);
  w.U32(l.side_picture);
  w.I32(l.banner_height);
  w.U32(l.banner_color);
  w.U32(l.banner_text_color);
  w.U32(l.banner_picture);
  w.U16(uint16_t(l.page_controls.size()));
  w.U16(uint16_t(l.banner_controls.size()));
  // Offsets count from the layout's first byte. The fields ahead of the records take 11 x 4 + 2 x
  // 2 + 2 x 4 = 56 bytes, which kHeaderSize has to match. With three page controls the banner's
  // list starts three record sizes after the header.
  uint32_t page_at = pl::kHeaderSize;
  w.U32(page_at);
  w.U32(page_at + uint32_t(l.page_controls.size()) * pl::kControlRecordSize);
  // Page records first, then the banner's, as the two offsets above promise.
  for (const auto& c : l.page_controls) pl::WriteControlRecord(w, c);
  for (const auto& c : l.banner_controls) pl::WriteControlRecord(w, c);
  return w.Take();
}

std::vector<uint8_t> PageLayout(int kind, const Setup& setup, int variant_count,
                                const std::vector<int32_t>& picture_widths) {
  return LayoutBytes(PageLayoutSpec(kind, setup, variant_count, picture_widths));
}

// Looks only at the ids and does not check that the page has such a control. `kind` plays no part
// for the button bar, whose texts have a group of their own.
std::optional<std::pair<int, int>> ControlMessage(int kind, ControlList list, uint16_t id) {
  switch (list) {
    case ControlList::kButtonBar: {
      constexpr int kButtons = vt::kGroupButtons;
      if (id == cid::kBackButton) return std::pair{kButtons, 0};
      if (id == cid::kNextButton) return std::pair{kButtons, 1};
      if (id == cid::kExitButton) return std::pair{kButtons, 2};
      return std::nullopt;
    }
    case ControlList::kBanner:
      if (id == cid::kBannerTitle) return std::pair{kind, 0};
      if (id == cid::kBannerSubtitle) return std::pair{kind, 1};
      return std::nullopt;
    case ControlList::kPage:
      // Page texts map in a row: control 1002 is the third, so it shows text 4 of the page's
      // group.
      if (id >= cid::kPageText && id < cid::kPageText + cid::kPageTextCount)
        return std::pair{kind, id - cid::kPageText + cid::kPageTextMessage};
      // Texts 6 and 7 belong to different controls on different pages, so the kind has to be
      // tested with the id.
      if (kind == vt::kPageDirectory && id == cid::kNeededLabel) return std::pair{kind, 6};
      if (kind == vt::kPageDirectory && id == cid::kAvailableLabel) return std::pair{kind, 7};
      if (kind == vt::kPageEnd && id == cid::kViewButton) return std::pair{kind, 6};
      if (kind == vt::kPageEnd && id == cid::kLaunchBox) return std::pair{kind, 7};
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace ferry::builder
