// Drives an installer's wizard like a person: waits for each page, reports what it
// shows, presses buttons, answers message boxes and takes screenshots. Output, one line
// each, in UTF-8 (texts with newlines written as "\n"):
//   PAGE <title>                         a new page is shown: the frame's caption, or in
//                                        windowed mode the page's part of the window's
//                                        caption
//   BANNER <id>|<text>                   a banner control of that page
//   CONTROL <id>|<class>|<visible>|<enabled>|<checked>|<text>   a page control
//   BUTTON <id>|<enabled>|<text>         a button of the button bar
//   BOX <caption>|<text>                 a message box or the restart prompt, before it is answered
//   BROWSER <caption>|<ok enabled>|<texts>  the shell's folder browser, before it is acted on
//   SHOT <path>|<l>,<t>,<r>,<b>          a screenshot was saved; the frame's rectangle in it
//                                        (all 0 when no frame is shown)
//   ENDSESSION <lParam>                  Windows asked to end the session (with --session)
//   EXIT <code>                          the program's exit code; TIMEOUT if it did not end
//
// Usage: wizard_driver [--shots DIR] [--timeout S] [--pace F] [--session] STEP... -- PROGRAM [ARGS...]
// --pace F multiplies every wait for the program (a page's controls, a button becoming
// enabled, an expected box, sleep:MS) by F: the test's measure of how slow this machine
// runs the program.
// Steps, in order:
//   page            wait for the next page and report it
//   page:TITLE      wait for a page whose title (as PAGE shows it) is TITLE (pages before it are
//                   passed over unreported) and report it
//   look            report the page shown now again (after a click, or a question answered)
//   next back exit  press that button of the button bar (waiting a moment for it to be
//                   enabled: a click just posted may enable it)
//   click:ID        press control ID of the page (a radio button, a check box)
//   box-click:ID    press control ID of the dialog box shown now (a choice in a question)
//   follow-child    wait for a process the program started and drive that one from now
//                   on (an elevated copy); EXIT stays the first program's exit code
//   type:TEXT       put TEXT into the page's folder field (control 1004)
//   yes no ok cancel  answer the next message box (or the restart prompt) with that button
//   folder:select:PATH  in the folder browser: select the folder PATH (C:\\a\\b) in its tree
//   folder:ok folder:cancel  close the folder browser with that button
//   if-box:BUTTON   answer with BUTTON (yes, no, ok, cancel) a message box shown within
//                   two seconds, when one is
//   key:enter key:escape key:tab  press that key in the wizard (where the keyboard focus is)
//   frame-command:ID  send WM_COMMAND ID to the frame, as the dialog manager of Windows
//                   does for Enter (IDOK) and Esc (IDCANCEL) whatever the buttons' state
//   shot:NAME       save the screen as DIR/NAME.bmp
//   sleep:MS        wait
// --session keeps a hidden window that refuses a request to end the session (so that a
// restart asked through ExitWindowsEx is seen without ending the prefix's programs).
#include <windows.h>
#include <commctrl.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

DWORD g_pid = 0;
DWORD g_deadline = 0;
double g_pace = 1.0;
std::string g_shots = ".";
HWND g_last_page = nullptr;
HWND g_last_frame = nullptr;  // still the frame once the wizard has hidden it

// WM_GETTEXT itself: GetWindowTextA does not ask the windows of another process. The
// text is read in UTF-16 and printed in UTF-8, whatever the code page of this program or
// of the one it drives.
std::string Text(HWND window) {
  wchar_t wide[4096] = {};
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, sizeof wide / sizeof wide[0],
                      reinterpret_cast<LPARAM>(wide), SMTO_ABORTIFHUNG, 2000, &ignored);
  char text[4 * 4096] = {};
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, text, sizeof text - 1, nullptr, nullptr);
  std::string out;
  for (const char* p = text; *p; ++p) {
    if (*p == '\r') continue;
    if (*p == '\n') out += "\\n";
    else out += *p;
  }
  return out;
}

std::string ClassOf(HWND window) {
  char name[256] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

bool TimedOut() { return GetTickCount() > g_deadline; }

// A wait of `ms` on the reference machine, at this run's pace.
DWORD Patience(DWORD ms) { return DWORD(ms * g_pace); }

struct Find {
  std::string cls;
  HWND owner = nullptr;  // match only windows owned by this one (null: any)
  HWND found = nullptr;
};

BOOL CALLBACK FindTopLevel(HWND window, LPARAM param) {
  auto* find = reinterpret_cast<Find*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid != g_pid || !IsWindowVisible(window) || ClassOf(window) != find->cls) return TRUE;
  if (find->owner && GetWindow(window, GW_OWNER) != find->owner) return TRUE;
  find->found = window;
  return FALSE;
}

HWND TopLevel(const char* cls, HWND owner = nullptr) {
  Find find{cls, owner};
  EnumWindows(FindTopLevel, reinterpret_cast<LPARAM>(&find));
  return find.found;
}

// The frame: a child of the background window (windowed mode) or a dialog it owns
// (full-screen mode). The child is looked for first: in windowed mode a message box is
// the dialog that the background window owns.
HWND Frame() {
  HWND background = TopLevel("OrlenClass");
  if (!background) return nullptr;
  HWND frame = FindWindowExA(background, nullptr, "#32770", nullptr);
  if (!frame) frame = TopLevel("#32770", background);
  if (frame) g_last_frame = frame;
  return frame;
}

bool IsPane(HWND dialog) {
  return GetDlgItem(dialog, 1045) || GetDlgItem(dialog, 1046) || !GetWindow(dialog, GW_CHILD);
}

// The page: the topmost child dialog of the frame that is neither a pane nor the bar.
HWND Page(HWND frame) {
  for (HWND child = GetWindow(frame, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (ClassOf(child) == "#32770" && IsWindowVisible(child) && !IsPane(child)) return child;
  }
  return nullptr;
}

HWND ButtonBar(HWND frame) {
  for (HWND child = GetWindow(frame, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (GetDlgItem(child, 1045)) return child;
  }
  return nullptr;
}

HWND Banner(HWND frame) {
  for (HWND child = GetWindow(frame, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (GetDlgItem(child, 1046) && IsWindowVisible(child)) return child;
  }
  return nullptr;
}

BOOL CALLBACK ReportControl(HWND control, LPARAM page) {
  if (GetParent(control) != reinterpret_cast<HWND>(page)) return TRUE;
  bool checked = SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED &&
                 _stricmp(ClassOf(control).c_str(), "Button") == 0;
  std::printf("CONTROL %d|%s|%d|%d|%d|%s\n", GetDlgCtrlID(control), ClassOf(control).c_str(),
              IsWindowVisible(control) ? 1 : 0, IsWindowEnabled(control) ? 1 : 0, checked ? 1 : 0,
              Text(control).c_str());
  return TRUE;
}

// The page's title: the frame's caption (full-screen mode), else what follows " - " in
// the window's caption (windowed mode, "Product Setup - Page").
std::string PageTitle(HWND frame) {
  std::string title = Text(frame);
  if (!title.empty()) return title;
  std::string caption = Text(GetParent(frame));
  size_t at = caption.rfind(" - ");
  return at == std::string::npos ? caption : caption.substr(at + 3);
}

void ReportPage(HWND frame, HWND page) {
  std::printf("PAGE %s\n", PageTitle(frame).c_str());
  if (HWND banner = Banner(frame)) {
    for (int id : {1046, 1047}) {
      if (HWND c = GetDlgItem(banner, id)) std::printf("BANNER %d|%s\n", id, Text(c).c_str());
    }
  }
  EnumChildWindows(page, ReportControl, reinterpret_cast<LPARAM>(page));
  if (HWND bar = ButtonBar(frame)) {
    for (int id : {1045, 1, 2}) {
      HWND b = GetDlgItem(bar, id);
      if (b) std::printf("BUTTON %d|%d|%s\n", id, IsWindowEnabled(b) ? 1 : 0, Text(b).c_str());
    }
  }
  std::fflush(stdout);
}

// Waits for a page other than the last one reported; with a title, for a page whose
// frame caption is that title.
BOOL CALLBACK CountChild(HWND, LPARAM count) {
  ++*reinterpret_cast<int*>(count);
  return TRUE;
}

int ChildCount(HWND page) {
  int count = 0;
  EnumChildWindows(page, CountChild, reinterpret_cast<LPARAM>(&count));
  return count;
}

// Under load a page may show before it has made its controls (the End page runs its
// programs while it is set up): after 300 ms, wait up to five seconds for the first one.
// A page that has controls is reported at once, so a short-lived page is still seen.
void WaitUntilSettled(HWND page) {
  Sleep(300);
  for (DWORD waited = 0; waited < Patience(5000) && IsWindow(page) && ChildCount(page) == 0;
       waited += 50) {
    Sleep(50);
  }
}

bool WaitPage(const std::string* title = nullptr) {
  while (!TimedOut()) {
    HWND frame = Frame();
    HWND page = frame ? Page(frame) : nullptr;
    if (page && page != g_last_page) {
      WaitUntilSettled(page);
      if (Page(frame) != page) continue;  // it was the page going away: look again
      if (title && PageTitle(frame) != *title) {
        g_last_page = page;
        continue;
      }
      g_last_page = page;
      ReportPage(frame, page);
      return true;
    }
    Sleep(50);
  }
  return false;
}

bool LookAgain() {
  HWND frame = Frame();
  HWND page = frame ? Page(frame) : nullptr;
  if (!page) return false;
  WaitUntilSettled(page);
  g_last_page = page;
  ReportPage(frame, page);
  return true;
}

// Presses a button as a click would: a disabled button cannot be pressed.
bool PressIn(HWND dialog, int id) {
  HWND button = GetDlgItem(dialog, id);
  if (button && !IsWindowEnabled(button)) return false;
  if (button) PostMessageA(button, BM_CLICK, 0, 0);
  else PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
  return true;
}

bool PressBar(int id) {
  for (DWORD waited = 0; waited <= Patience(3000); waited += 100) {
    HWND frame = Frame();
    HWND bar = frame ? ButtonBar(frame) : nullptr;
    if (bar && PressIn(bar, id)) return true;
    Sleep(100);
  }
  return false;
}

BOOL CALLBACK CollectStatic(HWND child, LPARAM text) {
  std::string cls = ClassOf(child);
  if (_stricmp(cls.c_str(), "Static") == 0 || cls.rfind("RichEdit", 0) == 0) {
    auto* out = reinterpret_cast<std::string*>(text);
    std::string t = Text(child);
    if (!t.empty()) *out += (out->empty() ? "" : " ") + t;
  }
  return TRUE;
}

struct BoxSearch {
  HWND frame;
  HWND found;
};

BOOL CALLBACK FindBox(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<BoxSearch*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid != g_pid || !IsWindowVisible(window) || window == search->frame ||
      window == g_last_frame) {
    return TRUE;
  }
  if (ClassOf(window) != "#32770") return TRUE;
  search->found = window;
  return FALSE;
}

// A dialog box of the program other than the frame: a message box or the restart prompt.
HWND Box() {
  BoxSearch search{Frame(), nullptr};
  EnumWindows(FindBox, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

bool Answer(int id, DWORD within = 0) {
  DWORD until = within ? GetTickCount() + Patience(within) : 0;
  while (!TimedOut() && (!until || GetTickCount() < until)) {
    if (HWND box = Box()) {
      Sleep(200);
      std::string text;
      EnumChildWindows(box, CollectStatic, reinterpret_cast<LPARAM>(&text));
      std::printf("BOX %s|%s\n", Text(box).c_str(), text.c_str());
      std::fflush(stdout);
      bool pressed = PressIn(box, id);
      Sleep(200);
      return pressed;
    }
    Sleep(50);
  }
  return until != 0 && !TimedOut();  // no box came: nothing to answer
}

// Presses control `id` of the dialog box shown now (waiting for one).
bool ClickInBox(int id) {
  while (!TimedOut()) {
    if (HWND box = Box()) {
      Sleep(200);
      SendMessageA(GetDlgItem(box, id), BM_CLICK, 0, 0);
      return GetDlgItem(box, id) != nullptr;
    }
    Sleep(50);
  }
  return false;
}

// The first process whose parent is `parent`, or 0.
DWORD ChildOf(DWORD parent) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  PROCESSENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  DWORD found = 0;
  for (BOOL more = Process32First(snapshot, &entry); more && !found;
       more = Process32Next(snapshot, &entry)) {
    if (entry.th32ParentProcessID == parent) found = entry.th32ProcessID;
  }
  CloseHandle(snapshot);
  return found;
}

bool FollowChild() {
  while (!TimedOut()) {
    if (DWORD child = ChildOf(g_pid)) {
      g_pid = child;
      g_last_page = g_last_frame = nullptr;
      return true;
    }
    Sleep(100);
  }
  return false;
}

int ButtonId(const std::string& name) {
  if (name == "yes") return IDYES;
  if (name == "no") return IDNO;
  if (name == "ok") return IDOK;
  if (name == "cancel") return IDCANCEL;
  return 0;
}

// Posts the key to the window that has the keyboard focus in the program's UI thread,
// as the keyboard would.
bool PressKey(UINT key) {
  HWND frame = Frame();
  if (!frame) return false;
  GUITHREADINFO info = {};
  info.cbSize = sizeof info;
  DWORD thread = GetWindowThreadProcessId(frame, nullptr);
  HWND target = GetGUIThreadInfo(thread, &info) && info.hwndFocus ? info.hwndFocus : frame;
  PostMessageA(target, WM_KEYDOWN, key, 1);
  PostMessageA(target, WM_KEYUP, key, 0xC0000001);
  return true;
}

HWND TreeOf(HWND dialog) {
  HWND tree = FindWindowExA(dialog, nullptr, "SysTreeView32", nullptr);
  for (HWND child = GetWindow(dialog, GW_CHILD); !tree && child;
       child = GetWindow(child, GW_HWNDNEXT)) {
    tree = FindWindowExA(child, nullptr, "SysTreeView32", nullptr);
  }
  return tree;
}

// The folder browser: a dialog box of the program with a tree of folders.
HWND Browser() {
  while (!TimedOut()) {
    HWND box = Box();
    if (box && TreeOf(box)) return box;
    Sleep(50);
  }
  return nullptr;
}

// The text of a tree item of another process: TVM_GETITEMA needs its TVITEM and text
// buffer in the tree's own process.
std::string ItemText(HWND tree, HTREEITEM item) {
  HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, g_pid);
  if (!process) return "";
  char* remote = static_cast<char*>(
      VirtualAllocEx(process, nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  std::string out;
  if (remote) {
    TVITEMA item_info = {};
    item_info.mask = TVIF_TEXT;
    item_info.hItem = item;
    item_info.pszText = remote + sizeof item_info;
    item_info.cchTextMax = 1024;
    SIZE_T moved = 0;
    char text[1024] = {};
    if (WriteProcessMemory(process, remote, &item_info, sizeof item_info, &moved) &&
        SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(remote)) &&
        ReadProcessMemory(process, remote + sizeof item_info, text, sizeof text - 1, &moved)) {
      out = text;
    }
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  }
  CloseHandle(process);
  return out;
}

HTREEITEM Child(HWND tree, HTREEITEM parent, UINT code = TVGN_CHILD) {
  return reinterpret_cast<HTREEITEM>(
      SendMessageA(tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(parent)));
}

void Expand(HWND tree, HTREEITEM item) {
  SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
}

// The item below `under` (depth first, expanding as it goes, at most `depth` levels)
// whose text contains `want`, compared without regard to case.
HTREEITEM FindItem(HWND tree, HTREEITEM under, const std::string& want, int depth, bool exact) {
  Expand(tree, under);
  for (HTREEITEM item = Child(tree, under); item; item = Child(tree, item, TVGN_NEXT)) {
    std::string text = ItemText(tree, item);
    std::string upper_text = CharUpperA(text.data()), upper_want = CharUpperA(std::string(want).data());
    if (exact ? upper_text == upper_want : upper_text.find(upper_want) != std::string::npos) return item;
  }
  if (depth <= 1) return nullptr;
  for (HTREEITEM item = Child(tree, under); item; item = Child(tree, item, TVGN_NEXT)) {
    if (HTREEITEM found = FindItem(tree, item, want, depth - 1, exact)) return found;
  }
  return nullptr;
}

// Selects the folder `path` (a drive letter path such as C:\a\b) in the browser's tree
// as a person would: the drive, then each folder below it.
bool SelectFolder(HWND tree, const std::string& path) {
  HTREEITEM root = Child(tree, nullptr, TVGN_ROOT);
  if (!tree || !root || path.size() < 2) return false;
  HTREEITEM item = FindItem(tree, root, "(" + path.substr(0, 2) + ")", 3, false);
  size_t at = 3;
  while (item && at < path.size()) {
    size_t end = path.find('\\', at);
    if (end == std::string::npos) end = path.size();
    item = FindItem(tree, item, path.substr(at, end - at), 1, true);
    at = end + 1;
  }
  if (!item) return false;
  SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
  Sleep(300);
  return true;
}

bool ActOnBrowser(const std::string& action) {
  HWND browser = Browser();
  if (!browser) return false;
  Sleep(300);
  std::string text;
  EnumChildWindows(browser, CollectStatic, reinterpret_cast<LPARAM>(&text));
  HWND ok = GetDlgItem(browser, IDOK);
  std::printf("BROWSER %s|%d|%s\n", Text(browser).c_str(), ok && IsWindowEnabled(ok) ? 1 : 0,
              text.c_str());
  std::fflush(stdout);
  if (action == "ok") return PressIn(browser, IDOK);
  if (action == "cancel") return PressIn(browser, IDCANCEL);
  if (action.rfind("select:", 0) == 0) return SelectFolder(TreeOf(browser), action.substr(7));
  return false;
}

// A hidden window of its own thread that reports and refuses WM_QUERYENDSESSION.
volatile LONG g_end_session_seen = 0;

LRESULT CALLBACK SessionWindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_QUERYENDSESSION) {
    std::printf("ENDSESSION %ld\n", static_cast<long>(l));
    std::fflush(stdout);
    InterlockedExchange(&g_end_session_seen, 1);
    return FALSE;
  }
  return DefWindowProcA(window, message, w, l);
}

DWORD WINAPI SessionThread(LPVOID) {
  WNDCLASSA cls = {};
  cls.lpfnWndProc = SessionWindowProc;
  cls.hInstance = GetModuleHandleA(nullptr);
  cls.lpszClassName = "FerryDriverSession";
  RegisterClassA(&cls);
  CreateWindowA(cls.lpszClassName, "wizard_driver", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                cls.hInstance, nullptr);
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
  return 0;
}

bool Screenshot(const std::string& name) {
  int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  BITMAPINFOHEADER info = {sizeof info, width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  DWORD stride = (DWORD(width) * 3 + 3) & ~3u;
  std::vector<unsigned char> bits(size_t(stride) * height);
  GetDIBits(memory, bitmap, 0, height, bits.data(), reinterpret_cast<BITMAPINFO*>(&info),
            DIB_RGB_COLORS);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  std::string path = g_shots + "\\" + name + ".bmp";
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  BITMAPFILEHEADER file = {0x4D42, DWORD(sizeof file + sizeof info + bits.size()), 0, 0,
                           DWORD(sizeof file + sizeof info)};
  std::fwrite(&file, sizeof file, 1, out);
  std::fwrite(&info, sizeof info, 1, out);
  std::fwrite(bits.data(), 1, bits.size(), out);
  std::fclose(out);
  RECT frame = {};
  if (HWND shown = Frame()) GetWindowRect(shown, &frame);
  std::printf("SHOT %s|%ld,%ld,%ld,%ld\n", path.c_str(), frame.left, frame.top, frame.right,
              frame.bottom);
  std::fflush(stdout);
  return true;
}

bool TypeFolder(const std::string& text) {
  HWND frame = Frame();
  HWND page = frame ? Page(frame) : nullptr;
  HWND field = page ? GetDlgItem(page, 1004) : nullptr;
  if (!field) return false;
  SendMessageA(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  return true;
}

bool ClickPage(int id) {
  HWND frame = Frame();
  HWND page = frame ? Page(frame) : nullptr;
  return page && PressIn(page, id);
}

bool RunStep(const std::string& step) {
  auto arg = [&](const char* prefix) { return step.substr(std::strlen(prefix)); };
  if (step == "page") return WaitPage();
  if (step.rfind("page:", 0) == 0) {
    std::string title = arg("page:");
    return WaitPage(&title);
  }
  if (step == "look") return LookAgain();
  if (step.rfind("folder:", 0) == 0) return ActOnBrowser(arg("folder:"));
  if (step.rfind("if-box:", 0) == 0) return Answer(ButtonId(arg("if-box:")), 2000);
  if (step == "key:enter") return PressKey(VK_RETURN);
  if (step == "key:tab") return PressKey(VK_TAB);
  if (step == "key:escape") return PressKey(VK_ESCAPE);
  if (step.rfind("frame-command:", 0) == 0) {
    HWND frame = Frame();
    int id = std::atoi(arg("frame-command:").c_str());
    return frame && PostMessageA(frame, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
  }
  if (step == "next") return PressBar(1);
  if (step == "back") return PressBar(1045);
  if (step == "exit") return PressBar(2);
  if (step == "yes") return Answer(IDYES);
  if (step == "no") return Answer(IDNO);
  if (step == "ok") return Answer(IDOK);
  if (step == "cancel") return Answer(IDCANCEL);
  if (step.rfind("click:", 0) == 0) return ClickPage(std::atoi(arg("click:").c_str()));
  if (step.rfind("box-click:", 0) == 0) return ClickInBox(std::atoi(arg("box-click:").c_str()));
  if (step == "follow-child") return FollowChild();
  if (step.rfind("type:", 0) == 0) return TypeFolder(arg("type:"));
  if (step.rfind("shot:", 0) == 0) return Screenshot(arg("shot:"));
  if (step.rfind("sleep:", 0) == 0) {
    Sleep(Patience(DWORD(std::atoi(arg("sleep:").c_str()))));
    return true;
  }
  std::fprintf(stderr, "wizard_driver: unknown step %s\n", step.c_str());
  return false;
}

// Quotes an argument only when it holds a space: a switch such as /V must reach the
// program bare, since a quoted word ends the installer's switch parsing.
std::string Quote(const char* arg) {
  return std::strchr(arg, ' ') ? std::string("\"") + arg + "\"" : std::string(arg);
}

// An installer of an earlier test may still be closing: a new one would find its main
// window, bring it forward and end at once, so the run waits (up to ten seconds at the
// reference pace) until no installer's window is left.
void WaitForNoInstaller() {
  for (DWORD waited = 0; waited < Patience(10000) && FindWindowA("OrlenClass", nullptr);
       waited += 50) {
    Sleep(50);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> steps;
  std::string command;
  DWORD timeout_ms = 120000;
  bool session = false;
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (std::strcmp(argv[i], "--shots") == 0 && i + 1 < argc) g_shots = argv[++i];
    else if (std::strcmp(argv[i], "--timeout") == 0 && i + 1 < argc) timeout_ms = DWORD(std::atoi(argv[++i])) * 1000;
    else if (std::strcmp(argv[i], "--pace") == 0 && i + 1 < argc) g_pace = std::atof(argv[++i]);
    else if (std::strcmp(argv[i], "--session") == 0) session = true;
    else steps.push_back(argv[i]);
  }
  for (++i; i < argc; ++i) command += (command.empty() ? "" : " ") + Quote(argv[i]);
  if (command.empty()) {
    std::fprintf(stderr, "usage: wizard_driver [--shots DIR] [--timeout S] [--pace F] [--session] "
                         "STEP... -- PROGRAM [ARGS...]\n");
    return 2;
  }
  if (session) CloseHandle(CreateThread(nullptr, 0, SessionThread, nullptr, 0, nullptr));
  WaitForNoInstaller();
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    std::printf("EXIT START-FAILED %lu\n", GetLastError());
    return 1;
  }
  g_pid = process.dwProcessId;
  g_deadline = GetTickCount() + timeout_ms;
  for (const std::string& step : steps) {
    if (!RunStep(step)) {
      std::printf("STEP-FAILED %s\n", step.c_str());
      std::fflush(stdout);
      break;
    }
  }
  DWORD left = TimedOut() ? 0 : g_deadline - GetTickCount();
  if (WaitForSingleObject(process.hProcess, left) != WAIT_OBJECT_0) {
    std::printf("TIMEOUT\n");
    TerminateProcess(process.hProcess, 1);
  } else {
    // Windows asks the windows to end the session after the program that asked may
    // have ended: give the request three seconds to arrive.
    for (DWORD waited = 0; session && !g_end_session_seen && waited < Patience(3000); waited += 50) {
      Sleep(50);
    }
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    std::printf("EXIT %ld\n", static_cast<long>(code));
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return 0;
}
