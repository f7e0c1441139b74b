// Drives an installer's wizard like a person: waits for each page, reports what it
// shows, presses buttons, answers message boxes and takes screenshots. Output, one line
// each (texts with newlines written as "\n"):
//   PAGE <frame caption>                 a new page is shown
//   BANNER <id>|<text>                   a banner control of that page
//   CONTROL <id>|<class>|<visible>|<enabled>|<checked>|<text>   a page control
//   BUTTON <id>|<enabled>|<text>         a button of the button bar
//   BOX <caption>|<text>                 a message box or the restart prompt, before it is answered
//   SHOT <path>                          a screenshot was saved
//   EXIT <code>                          the program's exit code; TIMEOUT if it did not end
//
// Usage: wizard_driver [--shots DIR] [--timeout S] STEP... -- PROGRAM [ARGS...]
// Steps, in order:
//   page            wait for the next page and report it
//   report          report the page shown now
//   next back exit  press that button of the button bar
//   click:ID        press control ID of the page (a radio button, a check box)
//   type:TEXT       put TEXT into the page's folder field (control 1004)
//   yes no ok cancel  answer the next message box (or the restart prompt) with that button
//   if-box:BUTTON   answer with BUTTON (yes, no, ok, cancel) a message box shown within
//                   two seconds, when one is
//   title:TEXT      wait for a page whose frame caption is TEXT and report it
//   shot:NAME       save the screen as DIR/NAME.bmp
//   key:enter key:escape  press that key in the wizard (where the keyboard focus is)
//   frame-command:ID  send WM_COMMAND ID to the frame, as the dialog manager of Windows
//                   does for Enter (IDOK) and Esc (IDCANCEL) whatever the buttons' state
//   sleep:MS        wait
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

DWORD g_pid = 0;
DWORD g_deadline = 0;
std::string g_shots = ".";
HWND g_last_page = nullptr;

// WM_GETTEXT itself: GetWindowTextA does not ask the windows of another process.
std::string Text(HWND window) {
  char text[4096] = {};
  DWORD_PTR ignored = 0;
  SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                      SMTO_ABORTIFHUNG, 2000, &ignored);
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

// The frame: a dialog owned by the background window (full-screen mode) or its child.
HWND Frame() {
  HWND background = TopLevel("OrlenClass");
  if (!background) return nullptr;
  HWND frame = TopLevel("#32770", background);
  return frame ? frame : FindWindowExA(background, nullptr, "#32770", nullptr);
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

void ReportPage(HWND frame, HWND page) {
  std::printf("PAGE %s\n", Text(frame).c_str());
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

bool WaitPage() {
  while (!TimedOut()) {
    HWND frame = Frame();
    HWND page = frame ? Page(frame) : nullptr;
    if (page && page != g_last_page) {
      Sleep(300);  // let the page finish painting and set its texts
      g_last_page = page;
      ReportPage(frame, page);
      return true;
    }
    Sleep(50);
  }
  return false;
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
  HWND frame = Frame();
  HWND bar = frame ? ButtonBar(frame) : nullptr;
  return bar && PressIn(bar, id);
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
  if (pid != g_pid || !IsWindowVisible(window) || window == search->frame) return TRUE;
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
  DWORD until = within ? GetTickCount() + within : 0;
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

int ButtonId(const std::string& name) {
  if (name == "yes") return IDYES;
  if (name == "no") return IDNO;
  if (name == "ok") return IDOK;
  if (name == "cancel") return IDCANCEL;
  return 0;
}

bool WaitTitle(const std::string& title) {
  while (!TimedOut()) {
    HWND frame = Frame();
    HWND page = frame ? Page(frame) : nullptr;
    if (page && Text(frame) == title) {
      if (page != g_last_page) {
        Sleep(300);
        g_last_page = page;
        ReportPage(frame, page);
      }
      return true;
    }
    Sleep(50);
  }
  return false;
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
  std::printf("SHOT %s\n", path.c_str());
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

bool RunStep(const std::string& step) {
  auto arg = [&](const char* prefix) { return step.substr(std::strlen(prefix)); };
  if (step == "page") return WaitPage();
  if (step == "report") {
    HWND frame = Frame();
    HWND page = frame ? Page(frame) : nullptr;
    if (page) ReportPage(frame, page);
    return page != nullptr;
  }
  if (step == "next") return PressBar(1);
  if (step == "back") return PressBar(1045);
  if (step == "exit") return PressBar(2);
  if (step == "yes") return Answer(IDYES);
  if (step == "no") return Answer(IDNO);
  if (step == "ok") return Answer(IDOK);
  if (step == "cancel") return Answer(IDCANCEL);
  if (step.rfind("frame-command:", 0) == 0) {
    HWND frame = Frame();
    int id = std::atoi(arg("frame-command:").c_str());
    return frame && PostMessageA(frame, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
  }
  if (step == "key:enter") return PressKey(VK_RETURN);
  if (step == "key:escape") return PressKey(VK_ESCAPE);
  if (step.rfind("if-box:", 0) == 0) return Answer(ButtonId(arg("if-box:")), 2000);
  if (step.rfind("title:", 0) == 0) return WaitTitle(arg("title:"));
  if (step.rfind("click:", 0) == 0) return ClickPage(std::atoi(arg("click:").c_str()));
  if (step.rfind("type:", 0) == 0) return TypeFolder(arg("type:"));
  if (step.rfind("shot:", 0) == 0) return Screenshot(arg("shot:"));
  if (step.rfind("sleep:", 0) == 0) {
    Sleep(DWORD(std::atoi(arg("sleep:").c_str())));
    return true;
  }
  std::fprintf(stderr, "wizard_driver: unknown step %s\n", step.c_str());
  return false;
}

std::string Quote(const char* arg) { return std::string("\"") + arg + "\""; }

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> steps;
  std::string command;
  DWORD timeout_ms = 120000;
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (std::strcmp(argv[i], "--shots") == 0 && i + 1 < argc) g_shots = argv[++i];
    else if (std::strcmp(argv[i], "--timeout") == 0 && i + 1 < argc) timeout_ms = DWORD(std::atoi(argv[++i])) * 1000;
    else steps.push_back(argv[i]);
  }
  for (++i; i < argc; ++i) command += (command.empty() ? "" : " ") + Quote(argv[i]);
  if (command.empty()) {
    std::fprintf(stderr, "usage: wizard_driver [--shots DIR] [--timeout S] STEP... -- PROGRAM [ARGS...]\n");
    return 2;
  }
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
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    std::printf("EXIT %ld\n", static_cast<long>(code));
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return 0;
}
