#include "common/running_programs_win.h"

#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include "common/handles_win.h"
#include "common/memory.h"
#include "common/pump_win.h"
#include "common/run_log.h"
#include "common/system_library_win.h"

namespace ferry::stub {

namespace {

// The Restart Manager's types (restartmanager.h, which declares them for Vista targets
// only; this program targets older ones).
struct RmUniqueProcess {
  DWORD id;
  FILETIME start_time;
};
struct RmProcessInfo {
  RmUniqueProcess process;
  WCHAR app_name[256];
  WCHAR service_name[64];
  DWORD type, status, session;
  BOOL restartable;
};

struct RestartManager {  // in the order of kRestartManagerNames
  DWORD(WINAPI* start_session)(DWORD*, DWORD, WCHAR*);
  DWORD(WINAPI* register_resources)(DWORD, UINT, const WCHAR**, UINT, RmUniqueProcess*, UINT,
                                    const WCHAR**);
  DWORD(WINAPI* get_list)(DWORD, UINT*, UINT*, RmProcessInfo*, DWORD*);
  DWORD(WINAPI* shutdown)(DWORD, ULONG, void*);
  DWORD(WINAPI* restart)(DWORD, DWORD, void*);
  DWORD(WINAPI* end_session)(DWORD);
};
const char* const kRestartManagerNames[] = {"RmStartSession", "RmRegisterResources", "RmGetList",
                                            "RmShutdown",     "RmRestart",           "RmEndSession"};

struct ToolHelp {  // in the order of kToolHelpNames
  HANDLE(WINAPI* snapshot)(DWORD, DWORD);
  BOOL(WINAPI* first_process)(HANDLE, PROCESSENTRY32*);
  BOOL(WINAPI* next_process)(HANDLE, PROCESSENTRY32*);
  BOOL(WINAPI* first_module)(HANDLE, MODULEENTRY32*);
  BOOL(WINAPI* next_module)(HANDLE, MODULEENTRY32*);
};
const char* const kToolHelpNames[] = {"CreateToolhelp32Snapshot", "Process32First",
                                      "Process32Next", "Module32First", "Module32Next"};

constexpr DWORD kQueryLimitedInformation = 0x1000;  // PROCESS_QUERY_LIMITED_INFORMATION
constexpr UINT kMaxListed = 64;  // a longer Restart Manager list is not read

struct ProgramSearch {
  RestartManager rm = {};
  KeptModule rm_module;
  DWORD session = 0;
  bool in_session = false;
  bool by_restart_manager = false;  // the programs came from its list: it closes them
  size_t count = 0;
  RunningProgram programs[kMaxRunningPrograms];
  KeptHandle processes[kMaxRunningPrograms];  // opened to wait, and to end when forced
};

ProgramSearch g_search;

// The process that started this one: the uninstaller's working copy waits for the
// program that was started, in the product's folder.
DWORD g_parent = 0;

bool InFolder(const char* path, const char* folder) {
  size_t length = lstrlenA(folder);
  return length > 0 && PrefixEqualsIgnoringCase(path, length, folder);
}

bool IsOwnOrParent(DWORD id) { return id == 0 || id == GetCurrentProcessId() || id == g_parent; }

bool FindToolHelp(ToolHelp* tools) {
  return FindProcedures(GetModuleHandleA("kernel32.dll"), kToolHelpNames, 5, tools);
}

HANDLE OpenToClose(DWORD id) {
  HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, id);
  return process ? process : OpenProcess(SYNCHRONIZE, FALSE, id);
}

// Lists a program, unless the list is full or it cannot be waited for. `name` is
// shortened to fit.
void AddProgram(DWORD id, const char* name, const char* path) {
  if (g_search.count == kMaxRunningPrograms) return;
  HANDLE process = OpenToClose(id);
  if (!process) return;
  size_t i = g_search.count++;
  g_search.processes[i].reset(process);
  RunningProgram& program = g_search.programs[i];
  program.id = id;
  program.state = ProgramState::kRunning;
  CopyText(program.name, sizeof program.name, name);
  CopyText(program.path, sizeof program.path, path);
  LogLine("program holding files", program.name);
}

// The Restart Manager's list; nothing when it cannot be read, and nothing when it holds
// this process or its parent, which its shutdown would close too.
void ListByRestartManager() {
  UINT needed = 0, count = 0;
  DWORD reasons = 0;
  if (g_search.rm.get_list(g_search.session, &needed, &count, nullptr, &reasons) != ERROR_MORE_DATA ||
      needed == 0 || needed > kMaxListed) {
    return;
  }
  RmProcessInfo* listed = nullptr;
  if (!Allocate(needed * sizeof *listed, &listed)) return;
  count = needed;
  bool usable = g_search.rm.get_list(g_search.session, &needed, &count, listed, &reasons) == ERROR_SUCCESS;
  for (UINT i = 0; usable && i < count; ++i) usable = !IsOwnOrParent(listed[i].process.id);
  for (UINT i = 0; usable && i < count; ++i) {
    char name[64] = {};  // a name that does not convert stays empty
    WideCharToMultiByte(CP_ACP, 0, listed[i].app_name, -1, name, sizeof name - 1, nullptr, nullptr);
    AddProgram(listed[i].process.id, name, "");
  }
  g_search.by_restart_manager = g_search.count > 0;
  Free(&listed);
}

// The program file of a process (Windows Vista's QueryFullProcessImageNameA). Earlier
// Windows lists a program by its loaded modules alone, and does not start it again.
bool ImagePath(DWORD id, char* path) {
  using QueryImageFn = BOOL(WINAPI*)(HANDLE, DWORD, char*, DWORD*);
  auto query = NewerSystemFunction<QueryImageFn>("kernel32.dll", "QueryFullProcessImageNameA");
  UniqueHandle process(query ? OpenProcess(kQueryLimitedInformation, FALSE, id) : nullptr);
  DWORD size = kPath;
  return process && query(process.get(), 0, path, &size);
}

// Whether a process of this program's bitness has loaded a module from `folder`.
bool LoadsFromFolder(const ToolHelp& tools, DWORD id, const char* folder) {
  UniqueFile modules(tools.snapshot(TH32CS_SNAPMODULE, id));
  MODULEENTRY32 module;
  module.dwSize = sizeof module;
  if (!modules) return false;
  for (BOOL more = tools.first_module(modules.get(), &module); more;
       more = tools.next_module(modules.get(), &module)) {
    if (InFolder(module.szExePath, folder)) return true;
  }
  return false;
}

// Walks the processes of a ToolHelp snapshot: remembers the parent of this process and,
// with a `folder`, lists those whose program file, or a loaded module, lies in it.
void WalkProcesses(const ToolHelp& tools, const char* folder) {
  UniqueFile processes(tools.snapshot(TH32CS_SNAPPROCESS, 0));
  PROCESSENTRY32 entry;
  entry.dwSize = sizeof entry;
  if (!processes) return;
  for (BOOL more = tools.first_process(processes.get(), &entry); more;
       more = tools.next_process(processes.get(), &entry)) {
    if (entry.th32ProcessID == GetCurrentProcessId()) g_parent = entry.th32ParentProcessID;
    if (!folder || IsOwnOrParent(entry.th32ProcessID)) continue;
    char path[kPath];
    bool image_inside = ImagePath(entry.th32ProcessID, path) && InFolder(path, folder);
    if (image_inside || LoadsFromFolder(tools, entry.th32ProcessID, folder))
      AddProgram(entry.th32ProcessID, BaseName(entry.szExeFile), image_inside ? path : "");
  }
}

BOOL CALLBACK AskToClose(HWND window, LPARAM) {
  DWORD id = 0;
  GetWindowThreadProcessId(window, &id);
  if (!IsWindowVisible(window) || GetWindow(window, GW_OWNER)) return TRUE;
  for (size_t i = 0; i < g_search.count; ++i) {
    if (g_search.programs[i].id == id) PostMessageA(window, WM_CLOSE, 0, 0);
  }
  return TRUE;
}

// Waits, handling window messages, until the process ends or the tick count reaches
// `deadline`. Returns: true when it ended.
bool WaitForEnd(HANDLE process, DWORD deadline) {
  for (;;) {
    DWORD left = int32_t(deadline - GetTickCount()) > 0 ? deadline - GetTickCount() : 0;
    DWORD woke = MsgWaitForMultipleObjects(1, &process, FALSE, left, QS_ALLINPUT);
    if (woke == WAIT_OBJECT_0) return true;
    if (woke != WAIT_OBJECT_0 + 1) return false;
    PumpMessages();
  }
}

// Starts a closed program again: its file, from its folder, without arguments.
void StartAgain(const char* path) {
  char folder[kPath];
  CopyText(folder, size_t(BaseName(path) - path), path);  // without the last backslash
  bool ok = reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, nullptr, path, nullptr, folder,
                                                    SW_SHOWNORMAL)) > 32;
  LogLine(ok ? "program restarted" : "program not restarted", path);
}

}  // namespace

void BeginProgramSearch() {
  ForgetFoundPrograms();
  ToolHelp tools;
  if (FindToolHelp(&tools)) WalkProcesses(tools, nullptr);
  if (!g_search.rm_module) g_search.rm_module.reset(LoadSystemLibrary("rstrtmgr.dll"));
  if (!g_search.rm_module ||
      !FindProcedures(g_search.rm_module.get(), kRestartManagerNames, 6, &g_search.rm)) {
    return;
  }
  WCHAR key[33];  // CCH_RM_SESSION_KEY + 1
  g_search.in_session = g_search.rm.start_session(&g_search.session, 0, key) == ERROR_SUCCESS;
}

void AddFileToProgramSearch(const char* path) {
  if (!g_search.in_session) return;
  WCHAR wide[kPath];
  if (!MultiByteToWideChar(CP_ACP, 0, path, -1, wide, kPath)) return;
  const WCHAR* files[] = {wide};
  g_search.rm.register_resources(g_search.session, 1, files, 0, nullptr, 0, nullptr);
}

size_t FindProgramsHoldingFiles(const char* folder) {
  if (g_search.in_session) ListByRestartManager();
  ToolHelp tools;
  if (g_search.count == 0 && FindToolHelp(&tools)) WalkProcesses(tools, folder);
  return g_search.count;
}

size_t FoundProgramCount() { return g_search.count; }

const RunningProgram& FoundProgram(size_t index) { return g_search.programs[index]; }

bool CloseFoundPrograms(uint32_t timeout_ms, bool force) {
  if (g_search.by_restart_manager) {
    g_search.rm.shutdown(g_search.session, 0, nullptr);
  } else {
    EnumWindows(AskToClose, 0);
  }
  DWORD deadline = GetTickCount() + timeout_ms;
  bool all_closed = true;
  for (size_t i = 0; i < g_search.count; ++i) {
    RunningProgram& program = g_search.programs[i];
    HANDLE process = g_search.processes[i].get();
    if (WaitForEnd(process, deadline)) {
      program.state = ProgramState::kClosed;
      LogLine("program closed", program.name);
    } else if (force && TerminateProcess(process, 1) && WaitForEnd(process, GetTickCount() + timeout_ms)) {
      program.state = ProgramState::kEnded;
      LogLine("program ended", program.name);
    } else {
      program.state = ProgramState::kNotClosed;
      all_closed = false;
      LogLine("program not closed", program.name);
    }
  }
  return all_closed;
}

void RestartFoundPrograms() {
  bool any = false;
  for (size_t i = 0; i < g_search.count; ++i) {
    const RunningProgram& program = g_search.programs[i];
    if (program.state != ProgramState::kClosed && program.state != ProgramState::kEnded) continue;
    any = true;
    if (!g_search.by_restart_manager && program.path[0]) StartAgain(program.path);
  }
  if (any && g_search.by_restart_manager) {
    bool restarted = g_search.rm.restart(g_search.session, 0, nullptr) == ERROR_SUCCESS;
    LogLine(restarted ? "programs restarted by the Restart Manager" : "programs not restarted");
  }
  ForgetFoundPrograms();
}

void ForgetFoundPrograms() {
  for (size_t i = 0; i < g_search.count; ++i) g_search.processes[i].reset();
  g_search.count = 0;
  g_search.by_restart_manager = false;
  if (g_search.in_session) g_search.rm.end_session(g_search.session);
  g_search.in_session = false;
}

}  // namespace ferry::stub
