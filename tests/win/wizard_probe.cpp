// Looks at a running installer's wizard from outside, like a UI automation tool: starts
// the program, waits until its background window, frame, panes, button bar and page
// exist and have painted, and prints every window of the wizard with its geometry,
// texts and font, and the character formats of its RichEdit texts. Then it waits for
// the test to take its screenshot, presses Exit, answers Yes to the question (and OK to
// what follows), and prints the exit code. One line each, fields separated by '|':
//
//   SCREEN <width>|<height>|<bits per pixel>|<palette 0/1>
//   SYSCOLORS <btnshadow>|<btnhighlight>|<btnface>       (hex COLORREFs)
//   BACKGROUND <class>|<style>|<left>|<top>|<right>|<bottom>|<client x>|<client y>|<client w>|<client h>|<title>
//   FRAME <style>|<left>|<top>|<right>|<bottom>|<client x>|<client y>|<client w>|<client h>
//   PANE <n>|<visible>|<x>|<y>|<w>|<h>       n counts the frame's dialogs in creation order;
//                                            positions in the frame's client area
//   CONTROL <pane n>|<id>|<class>|<visible>|<x>|<y>|<w>|<h>|<style>|<exstyle>|<font face>|<font height>|<text>
//                                            font face "-" for none, "?" when unread
//   DEFAULTFORMAT <pane n>|<id>|<face>|<height in twips>   RichEdit: the font it was given
//   FORMAT <pane n>|<id>|<position>|<effects>|<colour>|<height>   RichEdit, every position
//   READY                                    the screenshot may be taken now
//   ALIVE <0|1>                              whether the program still ran at the go signal
//   ANSWERED yes|ok                          a message box answered after Exit
//   EXIT <code> | TIMEOUT (then LEFT <class>|<title> for each window the program shows)
//
// Usage: wizard_probe [--timeout S] [--go FILE] [--stay] -- PROGRAM [ARGS...]
//   --go FILE: after READY, wait until FILE exists (the test made its screenshot).
//   --stay: end the program with TerminateProcess instead of pressing Exit.
// Newlines in texts are printed as "\n".
#include <windows.h>
#include <richedit.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Options {
  DWORD timeout_ms = 60000;
  std::string go_file;
  bool stay = false;
  std::string command_line;
};

std::string TextOf(HWND window) {
  char text[4096] = {};
  SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                      SMTO_ABORTIFHUNG, 5000, nullptr);
  std::string out;
  for (const char* c = text; *c; ++c) {
    if (*c == '\r') continue;
    if (*c == '\n') out += "\\n";
    else out += *c;
  }
  return out;
}

std::string ClassOf(HWND window) {
  char name[256] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

struct Found {
  DWORD pid = 0;
  const char* cls = nullptr;
  HWND window = nullptr;
  HWND exclude = nullptr;
};

BOOL CALLBACK FindTopLevel(HWND window, LPARAM param) {
  auto* found = reinterpret_cast<Found*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid != found->pid || window == found->exclude || !IsWindowVisible(window)) return TRUE;
  if (ClassOf(window) != found->cls) return TRUE;
  found->window = window;
  return FALSE;
}

HWND TopLevel(DWORD pid, const char* cls, HWND exclude = nullptr) {
  Found found;
  found.pid = pid;
  found.cls = cls;
  found.exclude = exclude;
  EnumWindows(FindTopLevel, reinterpret_cast<LPARAM>(&found));
  return found.window;
}

// The direct children of `parent`, in Z order: a new child goes below its older
// siblings, so this is their creation order.
std::vector<HWND> Children(HWND parent, const char* cls = nullptr) {
  std::vector<HWND> out;
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (!cls || ClassOf(child) == cls) out.push_back(child);
  }
  return out;
}

// The frame: a popup dialog owned by the background window (full-screen mode) or the
// dialog filling its client area (windowed mode).
HWND FindFrame(DWORD pid, HWND background) {
  std::vector<HWND> inside = Children(background, "#32770");
  if (!inside.empty()) return inside.front();
  HWND frame = TopLevel(pid, "#32770");
  return frame && GetWindow(frame, GW_OWNER) == background ? frame : nullptr;
}

RECT InParent(HWND window) {
  RECT rect;
  GetWindowRect(window, &rect);
  MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// The fonts of the program's windows, read inside the program by font_report.dll
// (WM_GETFONT answers with a handle that only means something in its own process):
// the DLL is loaded there with a thread that starts at LoadLibraryA.
struct FontEntry {
  HWND window;
  std::string face;
  long height;
};
std::vector<FontEntry> g_fonts;

void ReadFonts(HANDLE process, const std::string& report) {
  char dll[MAX_PATH];
  GetModuleFileNameA(nullptr, dll, MAX_PATH);
  char* slash = std::strrchr(dll, '\\');
  if (!slash) return;
  std::strcpy(slash + 1, "font_report.dll");
  size_t size = std::strlen(dll) + 1;
  void* remote = VirtualAllocEx(process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (!remote || !WriteProcessMemory(process, remote, dll, size, nullptr)) return;
  auto load = reinterpret_cast<LPTHREAD_START_ROUTINE>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "LoadLibraryA"));
  HANDLE thread = CreateRemoteThread(process, nullptr, 0, load, remote, 0, nullptr);
  if (!thread) return;
  WaitForSingleObject(thread, 10000);
  CloseHandle(thread);
  FILE* in = nullptr;
  for (int i = 0; i < 100 && !(in = std::fopen(report.c_str(), "r")); ++i) Sleep(100);
  if (!in) return;
  char line[512];
  while (std::fgets(line, sizeof line, in)) {
    void* window = nullptr;
    char face[64] = {};
    long height = 0;
    if (std::sscanf(line, "%p|%63[^|]|%ld", &window, face, &height) == 3) {
      g_fonts.push_back(FontEntry{static_cast<HWND>(window), face, height});
    }
  }
  std::fclose(in);
}

void FontOf(HWND control, std::string* face, long* height) {
  *face = "?";
  *height = 0;
  for (const FontEntry& entry : g_fonts) {
    if (entry.window == control) {
      *face = entry.face;
      *height = entry.height;
    }
  }
}

// A block of memory in the program's address space, for messages whose pointers the
// system does not carry between processes.
class RemoteBlock {
 public:
  RemoteBlock(HANDLE process, size_t size) : process_(process) {
    at_ = VirtualAllocEx(process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  }
  ~RemoteBlock() {
    if (at_) VirtualFreeEx(process_, at_, 0, MEM_RELEASE);
  }
  LPARAM address() const { return reinterpret_cast<LPARAM>(at_); }
  bool Write(const void* data, size_t size) {
    return at_ && WriteProcessMemory(process_, at_, data, size, nullptr);
  }
  bool Read(void* data, size_t size) {
    return at_ && ReadProcessMemory(process_, at_, data, size, nullptr);
  }

 private:
  HANDLE process_;
  void* at_ = nullptr;
};

// The character format at every position of a RichEdit text. Notifications are off
// meanwhile, so that the page does not undo the selections.
void PrintFormats(HANDLE process, HWND control, int pane, int id) {
  LRESULT mask = SendMessageA(control, EM_GETEVENTMASK, 0, 0);
  SendMessageA(control, EM_SETEVENTMASK, 0, 0);
  int length = int(SendMessageA(control, WM_GETTEXTLENGTH, 0, 0));
  RemoteBlock block(process, sizeof(CHARFORMATA));
  for (int i = 0; i < length && i < 400; ++i) {
    SendMessageA(control, EM_SETSEL, i, i + 1);
    CHARFORMATA format = {};
    format.cbSize = sizeof format;
    if (!block.Write(&format, sizeof format)) break;
    SendMessageA(control, EM_GETCHARFORMAT, SCF_SELECTION, block.address());
    block.Read(&format, sizeof format);
    std::printf("FORMAT %d|%d|%d|%lx|%06lx|%ld\n", pane, id, i, format.dwEffects,
                format.crTextColor, format.yHeight);
  }
  SendMessageA(control, EM_SETSEL, WPARAM(-1), 0);
  SendMessageA(control, EM_SETEVENTMASK, 0, mask);
}

// A RichEdit keeps the font it was given as its default character format (it does not
// answer WM_GETFONT under Wine).
void PrintDefaultFormat(HANDLE process, HWND control, int pane, int id) {
  RemoteBlock block(process, sizeof(CHARFORMATA));
  CHARFORMATA format = {};
  format.cbSize = sizeof format;
  if (!block.Write(&format, sizeof format)) return;
  SendMessageA(control, EM_GETCHARFORMAT, SCF_DEFAULT, block.address());
  block.Read(&format, sizeof format);
  std::printf("DEFAULTFORMAT %d|%d|%s|%ld\n", pane, id, format.szFaceName, format.yHeight);
}

// What the program shows when it did not end: its visible windows.
BOOL CALLBACK PrintLeftWindow(HWND window, LPARAM pid) {
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == DWORD(pid) && IsWindowVisible(window)) {
    std::printf("LEFT %s|%s\n", ClassOf(window).c_str(), TextOf(window).c_str());
  }
  return TRUE;
}

void PrintWindows(HANDLE process, HWND background, HWND frame) {
  HDC screen = GetDC(nullptr);
  std::printf("SCREEN %d|%d|%d|%d\n", GetSystemMetrics(SM_CXSCREEN),
              GetSystemMetrics(SM_CYSCREEN),
              GetDeviceCaps(screen, PLANES) * GetDeviceCaps(screen, BITSPIXEL),
              (GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE) ? 1 : 0);
  ReleaseDC(nullptr, screen);
  std::printf("SYSCOLORS %06lx|%06lx|%06lx\n", GetSysColor(COLOR_BTNSHADOW),
              GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNFACE));

  RECT outer, client;
  POINT origin = {0, 0};
  GetWindowRect(background, &outer);
  GetClientRect(background, &client);
  ClientToScreen(background, &origin);
  std::printf("BACKGROUND %s|%lx|%ld|%ld|%ld|%ld|%ld|%ld|%ld|%ld|%s\n", ClassOf(background).c_str(),
              GetWindowLongA(background, GWL_STYLE), outer.left, outer.top, outer.right,
              outer.bottom, origin.x, origin.y, client.right, client.bottom,
              TextOf(background).c_str());
  origin = POINT{0, 0};
  GetWindowRect(frame, &outer);
  GetClientRect(frame, &client);
  ClientToScreen(frame, &origin);
  std::printf("FRAME %lx|%ld|%ld|%ld|%ld|%ld|%ld|%ld|%ld\n", GetWindowLongA(frame, GWL_STYLE),
              outer.left, outer.top, outer.right, outer.bottom, origin.x, origin.y, client.right,
              client.bottom);

  std::vector<HWND> panes = Children(frame, "#32770");
  for (size_t n = 0; n < panes.size(); ++n) {
    RECT r = InParent(panes[n]);
    std::printf("PANE %zu|%d|%ld|%ld|%ld|%ld\n", n, IsWindowVisible(panes[n]) ? 1 : 0, r.left,
                r.top, r.right - r.left, r.bottom - r.top);
    for (HWND control : Children(panes[n])) {
      RECT c = InParent(control);
      std::string face;
      long height = 0;
      FontOf(control, &face, &height);
      int id = GetDlgCtrlID(control);
      std::string cls = ClassOf(control);
      std::printf("CONTROL %zu|%d|%s|%d|%ld|%ld|%ld|%ld|%lx|%lx|%s|%ld|%s\n", n, id, cls.c_str(),
                  IsWindowVisible(control) ? 1 : 0, c.left, c.top, c.right - c.left,
                  c.bottom - c.top, GetWindowLongA(control, GWL_STYLE),
                  GetWindowLongA(control, GWL_EXSTYLE), face.c_str(), height,
                  TextOf(control).c_str());
      if (_strnicmp(cls.c_str(), "RichEdit", 8) == 0) {
        PrintDefaultFormat(process, control, int(n), id);
        PrintFormats(process, control, int(n), id);
      }
    }
  }
  std::fflush(stdout);
}

// The wizard is up when the frame holds its two panes, the button bar and a page.
bool WizardShown(DWORD pid, HWND* background, HWND* frame) {
  *background = TopLevel(pid, "OrlenClass");
  if (!*background) return false;
  *frame = FindFrame(pid, *background);
  return *frame && Children(*frame, "#32770").size() >= 4;
}

void PressExitAndYes(DWORD pid, HWND frame, HANDLE process) {
  std::vector<HWND> panes = Children(frame, "#32770");
  for (HWND pane : panes) {
    HWND exit_button = GetDlgItem(pane, IDCANCEL);
    if (exit_button && ClassOf(exit_button) == "Button") {
      PostMessageA(exit_button, BM_CLICK, 0, 0);
      break;
    }
  }
  // The question (Yes) and what the program then tells (OK): message boxes of the
  // program other than the frame.
  std::vector<HWND> answered;
  for (int i = 0; i < 200; ++i) {
    if (WaitForSingleObject(process, 100) == WAIT_OBJECT_0) return;
    HWND box = TopLevel(pid, "#32770", frame);
    if (!box || std::find(answered.begin(), answered.end(), box) != answered.end()) continue;
    int answer = GetDlgItem(box, IDYES) ? IDYES : IDOK;
    HWND button = GetDlgItem(box, answer);
    if (!button) continue;
    answered.push_back(box);
    std::printf("ANSWERED %s\n", answer == IDYES ? "yes" : "ok");
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), reinterpret_cast<LPARAM>(button));
  }
}

bool ParseArguments(int argc, char** argv, Options* options) {
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (std::strcmp(argv[i], "--timeout") == 0 && i + 1 < argc)
      options->timeout_ms = DWORD(std::atoi(argv[++i])) * 1000;
    else if (std::strcmp(argv[i], "--go") == 0 && i + 1 < argc)
      options->go_file = argv[++i];
    else if (std::strcmp(argv[i], "--stay") == 0)
      options->stay = true;
    else
      return false;
  }
  if (i + 1 >= argc) return false;
  for (++i; i < argc; ++i) {
    std::string arg = argv[i];
    bool quote = arg.find(' ') != std::string::npos || arg.empty();
    if (!options->command_line.empty()) options->command_line += ' ';
    options->command_line += quote ? "\"" + arg + "\"" : arg;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseArguments(argc, argv, &options)) {
    std::fprintf(stderr, "usage: wizard_probe [--timeout S] [--go FILE] [--stay] -- PROGRAM [ARGS]\n");
    return 2;
  }
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  // The fonts are reported to a file beside the probe's own temporary files.
  char report[MAX_PATH], folder[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  std::snprintf(report, sizeof report, "%sferry-fonts-%lu.txt", folder, GetCurrentProcessId());
  DeleteFileA(report);
  SetEnvironmentVariableA("FERRY_FONT_REPORT", report);
  std::vector<char> line(options.command_line.begin(), options.command_line.end());
  line.push_back('\0');
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    std::printf("START-FAILED %lu\n", GetLastError());
    return 2;
  }
  DWORD started = GetTickCount();
  HWND background = nullptr, frame = nullptr;
  bool shown = false;
  while (!(shown = WizardShown(process.dwProcessId, &background, &frame))) {
    if (WaitForSingleObject(process.hProcess, 100) == WAIT_OBJECT_0) break;
    if (GetTickCount() - started > options.timeout_ms) break;
  }
  if (shown) {
    // Let the program work through its queue (and its paints) before looking.
    for (int i = 0; i < 5; ++i) {
      SendMessageTimeoutA(background, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, nullptr);
      Sleep(200);
    }
    ReadFonts(process.hProcess, report);
    DeleteFileA(report);
    PrintWindows(process.hProcess, background, frame);
    std::printf("READY\n");
    std::fflush(stdout);
    while (!options.go_file.empty() &&
           GetFileAttributesA(options.go_file.c_str()) == INVALID_FILE_ATTRIBUTES &&
           GetTickCount() - started < options.timeout_ms) {
      Sleep(100);
    }
  }
  bool alive = WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT;
  std::printf("ALIVE %d\n", alive ? 1 : 0);
  std::fflush(stdout);
  if (alive && !options.stay && shown) PressExitAndYes(process.dwProcessId, frame, process.hProcess);
  if (alive && options.stay) TerminateProcess(process.hProcess, 3);
  bool ended = WaitForSingleObject(process.hProcess, 20000) == WAIT_OBJECT_0;
  DWORD code = 0;
  if (ended) {
    GetExitCodeProcess(process.hProcess, &code);
    std::printf("EXIT %d\n", static_cast<int>(code));
  } else {
    EnumWindows(PrintLeftWindow, LPARAM(process.dwProcessId));
    std::printf("TIMEOUT\n");
    TerminateProcess(process.hProcess, 3);
  }
  std::fflush(stdout);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return 0;
}
