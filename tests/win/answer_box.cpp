// Answers the message boxes of a program with a chosen button and reports them:
//
//   answer_box.exe <button-ids> <timeout-seconds> <program> [arguments...]
//
// Starts the program, and whenever one of its dialog boxes (class "#32770") is visible,
// prints "BOX <text>" (the box's static text), then clicks a button: the ids are
// comma-separated (6 Yes, 7 No, 1 OK, 2 Cancel), one per box in order, the last one for
// every later box. Ends with "EXIT <code>", the program's full signed
// exit code, or "TIMEOUT" (the program is then terminated).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Search {
  DWORD pid;
  HWND found;
};

BOOL CALLBACK FindBox(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<Search*>(context);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  char name[64];
  if (pid == search->pid && IsWindowVisible(window) && GetClassNameA(window, name, sizeof name) &&
      std::string(name) == "#32770") {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK PrintStatic(HWND child, LPARAM) {
  char name[64], text[2048];
  if (GetClassNameA(child, name, sizeof name) && std::string(name) == "Static" &&
      GetWindowTextA(child, text, sizeof text) > 0) {
    std::printf("BOX %s\n", text);
  }
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: answer_box <button-id> <timeout-seconds> <program> [args]\n");
    return 2;
  }
  const char* buttons = argv[1];
  DWORD timeout_ms = DWORD(std::atoi(argv[2])) * 1000;
  std::string command = std::string("\"") + argv[3] + "\"";
  for (int i = 4; i < argc; ++i) command += std::string(" ") + argv[i];
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    std::printf("CANNOT-START %lu\n", GetLastError());
    return 1;
  }
  DWORD start = GetTickCount();
  while (WaitForSingleObject(process.hProcess, 100) == WAIT_TIMEOUT) {
    if (GetTickCount() - start > timeout_ms) {
      TerminateProcess(process.hProcess, 1);
      std::printf("TIMEOUT\n");
      return 1;
    }
    Search search = {process.dwProcessId, nullptr};
    EnumWindows(FindBox, reinterpret_cast<LPARAM>(&search));
    if (!search.found) continue;
    EnumChildWindows(search.found, PrintStatic, 0);
    std::fflush(stdout);
    int button = std::atoi(buttons);
    if (const char* comma = std::strchr(buttons, ',')) buttons = comma + 1;
    HWND target = GetDlgItem(search.found, button);
    if (target) {
      SendMessageA(target, BM_CLICK, 0, 0);
    } else {
      PostMessageA(search.found, WM_COMMAND, button, 0);
    }
    Sleep(300);  // let the box close before looking again
  }
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  std::printf("EXIT %ld\n", long(code));
  return 0;
}
