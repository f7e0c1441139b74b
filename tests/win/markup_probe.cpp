// Calls the stub's markup renderer on real controls and prints what they hold, one
// "name=value" line each, for tests/e2e/test_markup.py. In texts, '~' stands for CRLF
// (in arguments and in what is printed).
//
//   markup_probe render CLASS PLACE TEXT...
//       CLASS: RichEdit20A, RICHEDIT or STATIC; PLACE: page (the control is on the page
//       of a layout with page text colour 0x804020), banner (banner text colour
//       0x112233) or none. For text N: text.N, end.N (the last character position),
//       fmt.N.I=EFFECTS,COLOR,HEIGHT for every position I (RichEdit only; EFFECTS holds
//       bold 1, italic 2, underline 4, strike-out 8, link 0x20, automatic colour
//       0x40000000), link.N.I=TARGET where the link table has one, eventmask.N and
//       selection.N=MIN,MAX after rendering.
//   markup_probe slots           renders into 51 controls, then prints which kept links
//   markup_probe activate FOLDER MARKER TEXT CPMIN CPMAX
//       registers ".fmk" as opened by this program's "opened" command, renders TEXT
//       into a RichEdit with FOLDER as the install folder and activates the link at
//       CPMIN..CPMAX; prints opened=WHAT THE OPENER RECEIVED (or opened=(nothing)).
//   markup_probe opened MARKER ARG...   writes the arguments to MARKER
#include <windows.h>
#include <richedit.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/state.h"
#include "common/text.h"
#include "format/page_layout.h"
#include "format/setup_header.h"
#include "package/package_state.h"
#include "package/setup_header.h"
#include "wizard/markup.h"
#include "wizard/markup_win.h"
#include "wizard/wizard.h"
#include "wizard/wizard_state.h"

namespace stub = ferry::stub;
namespace sh = ferry::format::setup_header;
namespace pl = ferry::format::page_layout;

namespace {

constexpr uint32_t kPageKind = 1;
constexpr uint32_t kPageTextColor = 0x804020;
constexpr uint32_t kBannerTextColor = 0x112233;

std::string Decode(const char* text) {
  std::string out;
  for (; *text; ++text) {
    if (*text == '~') out += "\r\n"; else out += *text;
  }
  return out;
}

std::string Encode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') { out += '~'; ++i; }
    else if (text[i] == '\r') out += "{CR}";
    else if (text[i] == '\n') out += "{LF}";
    else out += text[i];
  }
  return out;
}

void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(value >> (8 * i));
}

// A SetupHeader with one page layout (kind 1) that gives the two text colours.
std::vector<uint8_t> g_header;
void LoadLayout() {
  g_header.assign(sh::kMinSize + pl::kHeaderSize, 0);
  Put32(g_header, sh::kPageLayouts + 4 * kPageKind, sh::kMinSize);
  for (uint32_t field : {pl::kPageColor, pl::kEditColor, pl::kSideColor, pl::kBannerColor}) {
    Put32(g_header, sh::kMinSize + field, 0xFFFFFFFF);
  }
  Put32(g_header, sh::kMinSize + pl::kTextColor, kPageTextColor);
  Put32(g_header, sh::kMinSize + pl::kBannerTextColor, kBannerTextColor);
  Put32(g_header, sh::kMinSize + pl::kPageControls, pl::kHeaderSize);
  Put32(g_header, sh::kMinSize + pl::kBannerControls, pl::kHeaderSize);
  stub::g_package.setup_header = stub::Record{g_header.data(), uint32_t(g_header.size())};
  bool silent = false;
  if (stub::PrepareSetupHeader(&stub::g_package.setup_header, false, &silent) !=
      stub::RecordStatus::kOk) {
    std::printf("error=layout not accepted\n");
  }
  stub::g_wizard.current_page_kind = kPageKind;
}

HWND MakeParent() {
  return CreateWindowExA(0, "STATIC", "markup probe", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300,
                         nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

// With the wizard's kind of font: the default System font is bold, which would hide
// whether a run made text bold.
HWND MakeControl(HWND parent, const char* cls) {
  DWORD style = WS_CHILD | WS_VISIBLE;
  if (std::strcmp(cls, "STATIC") != 0) style |= ES_MULTILINE | ES_READONLY;
  HWND control = CreateWindowExA(0, cls, "", style, 0, 0, 380, 200, parent, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
  if (control != nullptr) {
    SendMessageA(control, WM_SETFONT, WPARAM(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  }
  return control;
}

bool LoadRichEdit() {
  stub::g_startup.rich_edit2 = LoadLibraryA("RICHED20.DLL") != nullptr;
  bool v1 = LoadLibraryA("RICHED32.DLL") != nullptr;
  return stub::g_startup.rich_edit2 && v1;
}

std::string WindowText(HWND control) {
  char text[4096] = {};
  GetWindowTextA(control, text, sizeof text);
  return text;
}

void PrintFormats(HWND control, int n) {
  CHARRANGE all = {0, -1};
  SendMessageA(control, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&all));
  SendMessageA(control, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&all));
  std::printf("end.%d=%ld\n", n, all.cpMax);
  for (LONG i = 0; i < all.cpMax; ++i) {
    CHARRANGE one = {i, i + 1};
    SendMessageA(control, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&one));
    CHARFORMATA cf = {};
    cf.cbSize = sizeof cf;
    SendMessageA(control, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
    std::printf("fmt.%d.%ld=0x%lx,0x%06lx,%ld\n", n, i,
                cf.dwEffects & (CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE | CFE_STRIKEOUT |
                                CFE_LINK | CFE_AUTOCOLOR),
                cf.crTextColor, cf.yHeight);
    if (const char* target = stub::FindLinkTarget(control, i)) {
      std::printf("link.%d.%ld=%s\n", n, i, target);
    }
  }
}

int Render(int argc, char** argv) {
  const char* cls = argv[2];
  std::string place = argv[3];
  if (!LoadRichEdit()) std::printf("error=no rich edit library\n");
  LoadLayout();
  HWND parent = MakeParent();
  if (place == "page") stub::g_wizard.page_proc_window = parent;
  if (place == "banner") stub::g_wizard.banner_pane = parent;
  for (int n = 0; n + 4 < argc; ++n) {
    HWND control = MakeControl(parent, cls);
    if (control == nullptr) {
      std::printf("error=no %s control\n", cls);
      return 1;
    }
    bool rich = std::strcmp(cls, "STATIC") != 0;
    if (rich) SendMessageA(control, EM_SETEVENTMASK, 0, ENM_LINK | ENM_SELCHANGE);
    std::string text = Decode(argv[n + 4]);
    stub::RenderMarkup(control, text.c_str());
    std::printf("text.%d=%s\n", n, Encode(WindowText(control)).c_str());
    if (!rich) continue;
    std::printf("eventmask.%d=0x%lx\n", n, long(SendMessageA(control, EM_GETEVENTMASK, 0, 0)));
    CHARRANGE selection = {};
    SendMessageA(control, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
    std::printf("selection.%d=%ld,%ld\n", n, selection.cpMin, selection.cpMax);
    PrintFormats(control, n);
  }
  stub::FreeMarkupFonts();
  return 0;
}

int Slots() {
  LoadRichEdit();
  HWND parent = MakeParent();
  HWND controls[stub::kLinkTableSlots + 1];
  for (int i = 0; i <= stub::kLinkTableSlots; ++i) {
    controls[i] = MakeControl(parent, "RichEdit20A");
    std::string text = "<link=target" + std::to_string(i) + ">x</link>";
    stub::RenderMarkup(controls[i], text.c_str());
  }
  int kept = 0;
  for (int i = 0; i <= stub::kLinkTableSlots; ++i) {
    if (stub::FindLinkTarget(controls[i], 0) != nullptr) ++kept;
  }
  std::printf("kept=%d\nlast=%s\n", kept,
              stub::FindLinkTarget(controls[stub::kLinkTableSlots], 0) ? "kept" : "dropped");
  // Rendering a known control again replaces its targets; without links removes them.
  stub::RenderMarkup(controls[0], "ab<link=again>x</link>");
  const char* again = stub::FindLinkTarget(controls[0], 2);
  std::printf("replaced=%s\nold=%s\n", again ? again : "(none)",
              stub::FindLinkTarget(controls[0], 0) ? "kept" : "gone");
  stub::RenderMarkup(controls[1], "no links now");
  std::printf("cleared=%s\n", stub::FindLinkTarget(controls[1], 0) ? "kept" : "gone");
  stub::FreeMarkupFonts();
  std::printf("after_teardown=%s\n", stub::FindLinkTarget(controls[0], 2) ? "kept" : "gone");
  return 0;
}

bool SetClassValue(const char* key, const char* value) {
  HKEY opened;
  if (RegCreateKeyA(HKEY_CLASSES_ROOT, key, &opened) != ERROR_SUCCESS) return false;
  LONG status = RegSetValueExA(opened, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                               DWORD(std::strlen(value) + 1));
  RegCloseKey(opened);
  return status == ERROR_SUCCESS;
}

int Activate(char** argv) {
  const char* folder = argv[2];
  const char* marker = argv[3];
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof self);
  std::string command = std::string("\"") + self + "\" opened \"" + marker + "\" \"%1\"";
  if (!SetClassValue(".fmk", "FerryMarkupTest") ||
      !SetClassValue("FerryMarkupTest\\shell\\open\\command", command.c_str())) {
    std::printf("error=cannot register .fmk\n");
    return 1;
  }
  DeleteFileA(marker);
  LoadRichEdit();
  stub::CopyText(stub::g_current.install_folder, stub::kPath, folder);
  HWND parent = MakeParent();
  HWND control = MakeControl(parent, "RichEdit20A");
  std::string text = Decode(argv[4]);
  stub::RenderMarkup(control, text.c_str());
  stub::ActivateLink(control, std::atol(argv[5]), std::atol(argv[6]));
  // The opener runs on its own; wait for what it writes.
  for (int i = 0; i < 300; ++i) {
    HANDLE file = CreateFileA(marker, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      char content[1024] = {};
      DWORD read = 0;
      ReadFile(file, content, sizeof content - 1, &read, nullptr);
      CloseHandle(file);
      if (read > 0) {
        std::printf("opened=%s\n", content);
        return 0;
      }
    }
    Sleep(100);
  }
  std::printf("opened=(nothing)\n");
  return 0;
}

int Opened(int argc, char** argv) {
  std::string content;
  for (int i = 3; i < argc; ++i) content += std::string(i > 3 ? "|" : "") + argv[i];
  std::string partial = std::string(argv[2]) + ".part";
  FILE* file = std::fopen(partial.c_str(), "wb");
  if (file == nullptr) return 1;
  std::fputs(content.c_str(), file);
  std::fclose(file);
  return MoveFileA(partial.c_str(), argv[2]) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::string command = argv[1];
  if (command == "render" && argc >= 4) return Render(argc, argv);
  if (command == "slots") return Slots();
  if (command == "activate" && argc == 7) return Activate(argv);
  if (command == "opened" && argc >= 3) return Opened(argc, argv);
  return 2;
}
