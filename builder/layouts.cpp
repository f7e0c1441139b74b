#include "builder/layouts.h"

#include "format/byte_writer.h"
#include "format/variant_table.h"

namespace ferry::builder {
namespace {

using format::page_layout::ControlRecord;
namespace pl = format::page_layout;
namespace vt = format::variant_table;

// Window and control styles, as the Win32 headers define them.
constexpr uint32_t WS_CHILD = 0x40000000, WS_VISIBLE = 0x10000000, WS_TABSTOP = 0x00010000,
                   WS_GROUP = 0x00020000, WS_VSCROLL = 0x00200000;
constexpr uint32_t ES_MULTILINE = 0x4, ES_AUTOHSCROLL = 0x80, ES_READONLY = 0x800;
constexpr uint32_t BS_DEFPUSHBUTTON = 0x1, BS_AUTOCHECKBOX = 0x3, BS_GROUPBOX = 0x7,
                   BS_AUTORADIOBUTTON = 0x9;
constexpr uint32_t SS_RIGHT = 0x2, SS_LEFTNOWORDWRAP = 0xC;
constexpr uint32_t WS_EX_NOPARENTNOTIFY = 0x4, WS_EX_CLIENTEDGE = 0x200;
constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;

constexpr int kSideWidth = 164;
constexpr uint32_t kSideColor = 0x00800000;  // dark blue
constexpr int kBannerHeight = 58;
constexpr uint32_t kWhite = 0x00FFFFFF;
constexpr uint32_t kSystem = 0xFFFFFFFF;
constexpr int kMargin = 16;

ControlRecord Text(uint16_t id, int l, int t, int r, int b) {
  return {pl::kRichEdit, id, kChild | ES_READONLY | ES_MULTILINE, WS_EX_NOPARENTNOTIFY, 0,
          l, t, r, b};
}

ControlRecord TextBox(uint16_t id, int l, int t, int r, int b) {
  return {pl::kRichEdit, id, kChild | WS_TABSTOP | WS_VSCROLL | ES_READONLY | ES_MULTILINE,
          WS_EX_CLIENTEDGE, pl::kControlEditLook, l, t, r, b};
}

ControlRecord Label(uint16_t id, uint32_t style, int l, int t, int r, int b) {
  return {pl::kStatic, id, kChild | style, WS_EX_NOPARENTNOTIFY, 0, l, t, r, b};
}

ControlRecord Button(uint16_t kind, uint16_t id, uint32_t style, int l, int t, int r, int b) {
  return {kind, id, kChild | style, 0, 0, l, t, r, b};
}

struct Area {
  int w, h;  // the page window's size
};

std::vector<ControlRecord> WelcomeControls(Area a) {
  int r = a.w - kMargin;
  return {Text(1000, kMargin, 16, r, 76), Text(1001, kMargin, 84, r, 124),
          Text(1002, kMargin, 132, r, 184), Text(1003, kMargin, 192, r, a.h - 16)};
}

std::vector<ControlRecord> InformationControls(Area a) {
  return {TextBox(1000, kMargin, 12, a.w - kMargin, a.h - 12)};
}

std::vector<ControlRecord> LicenseControls(Area a) {
  int r = a.w - kMargin;
  return {Text(1000, kMargin, 8, r, 28), TextBox(1001, kMargin, 32, r, a.h - 56),
          Button(pl::kRadioButton, 1002, WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, kMargin,
                 a.h - 50, r, a.h - 32),
          Button(pl::kRadioButton, 1003, BS_AUTORADIOBUTTON, kMargin, a.h - 28, r, a.h - 10)};
}

std::vector<ControlRecord> DirectoryControls(Area a) {
  int r = a.w - kMargin;
  return {Text(1001, kMargin, 8, r, 28),
          Text(1002, kMargin, 32, r, 64),
          {pl::kEdit, 1004, kChild | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 0, kMargin,
           76, r - 40, 98},
          Button(pl::kPushButton, 1005, WS_TABSTOP, r - 32, 76, r, 98),
          Label(1017, SS_LEFTNOWORDWRAP, kMargin, 120, 200, 136),
          Label(1016, SS_RIGHT, 200, 120, 300, 136),
          Label(1018, SS_LEFTNOWORDWRAP, kMargin, 140, 200, 156),
          Label(1019, SS_RIGHT, 200, 140, 300, 156),
          Text(1003, kMargin, 176, r, a.h - 12)};
}

std::vector<ControlRecord> ConfirmationControls(Area a) {
  int r = a.w - kMargin;
  return {Text(1000, kMargin, 12, r, 44), Text(1001, kMargin, 52, r, 100),
          Text(1002, kMargin, 108, r, 140), Text(1003, kMargin, 160, r, a.h - 12)};
}

std::vector<ControlRecord> InstallingControls(Area a) {
  int r = a.w - kMargin;
  return {Button(pl::kGroupBox, 1011, BS_GROUPBOX, kMargin, 8, r, 120),
          Text(1000, kMargin + 10, 32, 80, 50),
          Label(1008, SS_LEFTNOWORDWRAP, 84, 32, r - 10, 50),
          {pl::kProgressBar, 1009, kChild, 0, 0, kMargin + 10, 62, r - 64, 82},
          Label(1010, SS_RIGHT, r - 56, 64, r - 10, 82),
          Text(1001, kMargin, 136, r, a.h - 12)};
}

std::vector<ControlRecord> EndControls(Area a) {
  int r = a.w - kMargin;
  return {Text(1000, kMargin, 16, r, 100),
          Text(1001, kMargin, 108, r, 140),
          Text(1002, kMargin, 148, r, 180),
          Text(1003, kMargin, 188, r, 212),
          Button(pl::kPushButton, 1014, WS_TABSTOP, kMargin, 220, kMargin + 120, 243),
          Button(pl::kCheckBox, 1015, WS_TABSTOP | BS_AUTOCHECKBOX, kMargin, 252, r, 272)};
}

std::vector<ControlRecord> VersionControls(Area a, int variant_count) {
  int r = a.w - kMargin;
  std::vector<ControlRecord> list{Text(1000, kMargin, 8, r, 28)};
  int column_width = (a.w - 2 * 32) / 2;
  for (int i = 0; i < variant_count && i < 16; ++i) {
    int x = 32 + (i / 8) * column_width, y = 34 + 20 * (i % 8);
    uint32_t style = WS_TABSTOP | BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP : 0);
    list.push_back(Button(pl::kRadioButton, uint16_t(1021 + i), style, x, y,
                          x + column_width - 8, y + 18));
  }
  list.push_back(Text(1001, kMargin, a.h - 36, r, a.h - 12));
  return list;
}

bool HasSidePane(int kind) { return kind == vt::kPageWelcome || kind == vt::kPageEnd; }

}  // namespace

std::vector<ControlRecord> ButtonBarControls(const Setup& s) {
  int w = s.frame_width, top = s.button_bar_height - 35, bottom = s.button_bar_height - 12;
  return {Button(pl::kPushButton, 1045, WS_TABSTOP, w - 253, top, w - 178, bottom),
          Button(pl::kPushButton, 1, WS_TABSTOP | BS_DEFPUSHBUTTON, w - 169, top, w - 94, bottom),
          Button(pl::kPushButton, 2, WS_TABSTOP, w - 85, top, w - 10, bottom)};
}

std::vector<uint8_t> DefaultPageLayout(int kind, const Setup& s, int variant_count) {
  bool side = HasSidePane(kind);
  int side_width = side ? kSideWidth : 0, banner = side ? 0 : kBannerHeight;
  Area area{s.frame_width - side_width, s.frame_height - s.button_bar_height - banner};
  std::vector<ControlRecord> page;
  switch (kind) {
    case vt::kPageWelcome: page = WelcomeControls(area); break;
    case vt::kPageInformation: page = InformationControls(area); break;
    case vt::kPageLicense: page = LicenseControls(area); break;
    case vt::kPageDirectory: page = DirectoryControls(area); break;
    case vt::kPageConfirmation: page = ConfirmationControls(area); break;
    case vt::kPageInstalling: page = InstallingControls(area); break;
    case vt::kPageEnd: page = EndControls(area); break;
    case vt::kPageVersion: page = VersionControls(area, variant_count); break;
    default: break;
  }
  std::vector<ControlRecord> banner_controls;
  if (banner != 0) {
    int r = s.frame_width - side_width - kMargin;
    banner_controls = {Text(1046, kMargin, 8, r, 26), Text(1047, kMargin + 12, 28, r, 52)};
  }
  format::ByteWriter w;
  w.U32(side ? pl::kSideSeparator : pl::kBannerSeparator);
  w.U32(kSystem);  // page background
  w.U32(kSystem);  // page text
  w.U32(kSystem);  // edit-look background
  w.U32(uint32_t(side_width));
  w.U32(side ? kSideColor : kSystem);
  w.U32(uint32_t(side ? s.side_picture : 0));
  w.U32(uint32_t(banner));
  w.U32(banner != 0 ? kWhite : kSystem);
  w.U32(kSystem);  // banner text
  w.U32(uint32_t(banner != 0 ? s.banner_picture : 0));
  w.U16(uint16_t(page.size()));
  w.U16(uint16_t(banner_controls.size()));
  uint32_t page_at = pl::kHeaderSize;
  w.U32(page_at);
  w.U32(page_at + uint32_t(page.size()) * pl::kControlRecordSize);
  for (const auto& c : page) pl::WriteControlRecord(w, c);
  for (const auto& c : banner_controls) pl::WriteControlRecord(w, c);
  return w.Take();
}

}  // namespace ferry::builder
