// Test driver for the installer under Wine: starts a program, watches the windows it
// (and the programs it starts) shows, reads and presses message boxes, and prints the
// full signed exit code (the shell only sees it modulo 256). Output, one line each:
//   WINDOW <class>|<title>     a visible top-level window of the program, once each
//   BOX <caption>|<text>       a dialog box of the program and its static text
//   PRESSED <button caption>   with --press: the box's first button was pressed; with
//                              --press-no: its No button, or the first when it has none
//   EXIT <code>                the program's exit code, or TIMEOUT (program ended)
//   FOLLOW <exe name>          with --follow PREFIX: the program ended and had started
//                              this one (its name starts with PREFIX), which is watched
//                              from here on (its own EXIT follows); the driver waits
//                              for it until the time limit, even after the program ended
//   ICONIC <0|1>               orlen mode: whether the test window is still minimised
//
// In "run" mode a wizard ("OrlenClass" main window) is closed from its system menu as
// soon as it is seen, as a person would close it; its frame dialog is no message box.
//
// With --ask, each box is reported and the driver then waits for a line on its standard
// input before it presses (a test can change the world first, such as the disk in a drive).
//
// Usage:
//   driver run [--press | --press-no] [--ask] [--follow PREFIX] [--timeout S] [--pace F] -- PROGRAM [ARGS...]
//   driver orlen [--timeout S] -- PROGRAM [ARGS...]
//   driver load NAME           LoadLibraryA(NAME) the ordinary way; prints LOADED or
//                              NOT-LOADED (a control for the planted-DLL test)
// "orlen" first registers and shows a minimised window of class "OrlenClass" (standing
// in for a running installer's main window) and keeps pumping its messages while the
// program runs, so that the program can bring it forward.
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Options {
  bool orlen = false;
  bool press = false;
  bool press_no = false;
  bool ask = false;
  std::string follow;  // the name prefix of the program to follow; empty: none
  DWORD timeout_ms = 60000;
  double pace = 1.0;  // --pace: how much slower than the reference this machine runs it
  std::string command_line;
};

struct Watch {
  DWORD pid = 0;
  std::vector<DWORD> family;  // the program and the programs it started, and theirs
  bool press = false;
  bool press_no = false;
  bool ask = false;
  bool orlen = false;
  std::vector<HWND> seen;
  // With --follow: the name prefix, and the program's child of that name, held open
  // from the moment it is seen (it may end before the program it was started by).
  std::string follow;
  HANDLE followed = nullptr;
  DWORD followed_pid = 0;
  std::string followed_name;
};

std::string WindowText(HWND window) {
  char text[1024] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

std::string ClassOf(HWND window) {
  char name[256] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

// Newlines become "\n" so that each report stays on one line.
std::string OneLine(std::string text) {
  std::string out;
  for (char c : text) {
    if (c == '\r') continue;
    if (c == '\n') out += "\\n";
    else out += c;
  }
  return out;
}

struct BoxParts {
  std::string text;
  HWND button = nullptr;
};

BOOL CALLBACK CollectChild(HWND child, LPARAM param) {
  auto* parts = reinterpret_cast<BoxParts*>(param);
  std::string cls = ClassOf(child);
  if (_stricmp(cls.c_str(), "Static") == 0) {
    std::string text = WindowText(child);
    if (!text.empty()) parts->text += (parts->text.empty() ? "" : " ") + text;
  } else if (_stricmp(cls.c_str(), "Button") == 0 && !parts->button) {
    parts->button = child;
  }
  return TRUE;
}

void ReportBox(HWND box, bool press, bool press_no, bool ask) {
  BoxParts parts;
  EnumChildWindows(box, CollectChild, reinterpret_cast<LPARAM>(&parts));
  if (press_no && GetDlgItem(box, IDNO)) parts.button = GetDlgItem(box, IDNO);
  std::printf("BOX %s|%s\n", OneLine(WindowText(box)).c_str(), OneLine(parts.text).c_str());
  if (ask) {
    std::fflush(stdout);
    char line[64];
    if (!std::fgets(line, sizeof line, stdin)) press = false;
  }
  if (press && parts.button) {
    std::printf("PRESSED %s\n", WindowText(parts.button).c_str());
    int id = GetDlgCtrlID(parts.button);
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(parts.button));
  }
  std::fflush(stdout);
}

// Adds the processes started by members of the family (an uninstaller's work runs in a
// copy it starts).
void FindChildren(Watch& watch) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return;
  PROCESSENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
    bool parent_known = false, known = false;
    for (DWORD member : watch.family) {
      parent_known = parent_known || member == entry.th32ParentProcessID;
      known = known || member == entry.th32ProcessID;
    }
    if (!parent_known) continue;
    if (!known) watch.family.push_back(entry.th32ProcessID);
    // A process that is still starting may be listed before its program's name is: the
    // one to follow is looked for again each time, even once it is in the family.
    if (!watch.follow.empty() && !watch.followed && entry.th32ParentProcessID == watch.pid &&
        _strnicmp(entry.szExeFile, watch.follow.c_str(), watch.follow.size()) == 0) {
      watch.followed = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, entry.th32ProcessID);
      watch.followed_pid = entry.th32ProcessID;
      watch.followed_name = entry.szExeFile;
    }
  }
  CloseHandle(snapshot);
}

BOOL CALLBACK VisitTopLevel(HWND window, LPARAM param) {
  auto* watch = reinterpret_cast<Watch*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  bool ours = false;
  for (DWORD member : watch->family) ours = ours || member == pid;
  if (!ours || !IsWindowVisible(window)) return TRUE;
  for (HWND known : watch->seen)
    if (known == window) return TRUE;
  watch->seen.push_back(window);
  std::string cls = ClassOf(window);
  std::printf("WINDOW %s|%s\n", cls.c_str(), OneLine(WindowText(window)).c_str());
  std::fflush(stdout);
  // A full-screen wizard's frame is a dialog its main window owns; a windowed wizard's
  // frame is that window's child, and a dialog it owns is a message box.
  HWND owner = GetWindow(window, GW_OWNER);
  bool frame = owner && ClassOf(owner) == "OrlenClass" && !FindWindowExA(owner, nullptr, "#32770", nullptr);
  if (cls == "#32770" && !frame)
    ReportBox(window, watch->press || watch->press_no, watch->press_no, watch->ask);
  if (cls == "OrlenClass" && !watch->orlen) PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  return TRUE;
}

LRESULT CALLBACK OrlenProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcA(window, message, wparam, lparam);
}

HWND ShowOrlenWindow() {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = OrlenProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "OrlenClass";
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  if (!RegisterClassA(&wc)) return nullptr;
  HWND window = CreateWindowA("OrlenClass", "Ferry test wizard", WS_OVERLAPPEDWINDOW, 10, 10,
                              300, 200, nullptr, nullptr, wc.hInstance, nullptr);
  if (window) ShowWindow(window, SW_SHOWMINIMIZED);
  return window;
}

void PumpOwnMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

bool ParseArguments(int argc, char** argv, Options* options) {
  if (argc < 2) return false;
  if (std::strcmp(argv[1], "orlen") == 0) options->orlen = true;
  else if (std::strcmp(argv[1], "run") != 0) return false;
  int i = 2;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (std::strcmp(argv[i], "--press") == 0) options->press = true;
    else if (std::strcmp(argv[i], "--press-no") == 0) options->press_no = true;
    else if (std::strcmp(argv[i], "--ask") == 0) options->ask = options->press = true;
    else if (std::strcmp(argv[i], "--follow") == 0 && i + 1 < argc) options->follow = argv[++i];
    else if (std::strcmp(argv[i], "--timeout") == 0 && i + 1 < argc)
      options->timeout_ms = DWORD(std::atoi(argv[++i])) * 1000;
    else if (std::strcmp(argv[i], "--pace") == 0 && i + 1 < argc) options->pace = std::atof(argv[++i]);
    else return false;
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

// The process `parent` started whose name starts with `prefix` (a GUI program's first
// start in a session also starts explorer.exe), if one is running. Returns: its id, 0
// for none.
// An installer of an earlier test may still be closing: a new one would find its main
// window, bring it forward and end at once, so the run waits (up to ten seconds at the
// reference pace) until no installer's window is left.
void WaitForNoInstaller(double pace) {
  for (DWORD waited = 0; waited < DWORD(10000 * pace) && FindWindowA("OrlenClass", nullptr);
       waited += 50) {
    Sleep(50);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "load") == 0) {
    std::printf("%s\n", LoadLibraryA(argv[2]) ? "LOADED" : "NOT-LOADED");
    return 0;
  }
  Options options;
  if (!ParseArguments(argc, argv, &options)) {
    std::fprintf(stderr, "usage: driver run|orlen [--press] [--timeout S] -- PROGRAM [ARGS]\n");
    return 2;
  }
  WaitForNoInstaller(options.pace);
  HWND orlen = options.orlen ? ShowOrlenWindow() : nullptr;
  if (options.orlen && !orlen) {
    std::printf("ORLEN-FAILED %lu\n", GetLastError());
    return 2;
  }
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  std::vector<char> line(options.command_line.begin(), options.command_line.end());
  line.push_back('\0');
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    std::printf("START-FAILED %lu\n", GetLastError());
    return 2;
  }
  Watch watch;
  watch.pid = process.dwProcessId;
  watch.family.push_back(process.dwProcessId);
  watch.press = options.press;
  watch.press_no = options.press_no;
  watch.ask = options.ask;
  watch.orlen = options.orlen;
  watch.follow = options.follow;
  DWORD started = GetTickCount();
  bool ended = false;
  while (!ended) {
    DWORD wait = MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, 100, QS_ALLINPUT);
    ended = wait == WAIT_OBJECT_0;
    PumpOwnMessages();
    FindChildren(watch);
    EnumWindows(VisitTopLevel, reinterpret_cast<LPARAM>(&watch));
    if (ended && !watch.follow.empty() && !watch.followed) {
      // The copy may not be listed under its name yet when the program that started it
      // ends (on a slow machine it is still starting): keep looking for it.
      ended = false;
      Sleep(100);
    } else if (ended && watch.followed) {
      DWORD code = 0;
      GetExitCodeProcess(process.hProcess, &code);
      std::printf("EXIT %d\nFOLLOW %s\n", static_cast<int>(code), watch.followed_name.c_str());
      std::fflush(stdout);
      CloseHandle(process.hProcess);
      process.hProcess = watch.followed;
      watch.pid = watch.followed_pid;
      watch.followed = nullptr;
      watch.follow.clear();
      ended = false;
    }
    if (!ended && GetTickCount() - started > options.timeout_ms) {
      std::printf("TIMEOUT\n");
      TerminateProcess(process.hProcess, 3);
      WaitForSingleObject(process.hProcess, 5000);
      break;
    }
  }
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  if (ended) std::printf("EXIT %d\n", static_cast<int>(code));
  if (orlen) {
    PumpOwnMessages();
    std::printf("ICONIC %d\n", IsIconic(orlen) ? 1 : 0);
  }
  std::fflush(stdout);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return ended ? 0 : 1;
}
