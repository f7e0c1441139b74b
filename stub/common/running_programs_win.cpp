#include "common/running_programs_win.h"

#include <windows.h>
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
  const DWORD wanted = SYNCHRONIZE | PROCESS_TERMINATE;
  HANDLE process = OpenProcess(wanted | kQueryLimitedInformation, FALSE, id);
  if (!process) process = OpenProcess(wanted | PROCESS_QUERY_INFORMATION, FALSE, id);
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
  program = RunningProgram{};
  program.id = id;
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
    char name[64];
    if (!WideCharToMultiByte(CP_ACP, 0, listed[i].app_name, -1, name, sizeof name, nullptr, nullptr)) {
      FormatDecimal(name, sizeof name, listed[i].process.id, 1);
    }
    AddProgram(listed[i].process.id, name, "");
  }
  g_search.by_restart_manager = g_search.count > 0;
  Free(&listed);
}

// The program file of a process: Vista's QueryFullProcessImageNameA, else the first
// module of a process of this program's bitness, else Windows 9x's full path in `entry`.
bool ImagePath(HANDLE process, const ToolHelp& tools, const PROCESSENTRY32& entry, char* path) {
  using QueryImageFn = BOOL(WINAPI*)(HANDLE, DWORD, char*, DWORD*);
  auto query = NewerSystemFunction<QueryImageFn>("kernel32.dll", "QueryFullProcessImageNameA");
  DWORD size = kPath;
  if (process && query && query(process, 0, path, &size)) return true;
  UniqueFile modules(tools.snapshot(TH32CS_SNAPMODULE, entry.th32ProcessID));
  MODULEENTRY32 module;
  module.dwSize = sizeof module;
  if (modules && tools.first_module(modules.get(), &module)) {
    CopyText(path, kPath, module.szExePath);
    return true;
  }
  CopyText(path, kPath, entry.szExeFile);
  return LastBackslash(path) != nullptr;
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

// Calls visit(entry) for each process of a ToolHelp snapshot.
template <class Visit>
void ForEachProcess(const ToolHelp& tools, Visit visit) {
  UniqueFile processes(tools.snapshot(TH32CS_SNAPPROCESS, 0));
  PROCESSENTRY32 entry;
  entry.dwSize = sizeof entry;
  if (!processes) return;
  for (BOOL more = tools.first_process(processes.get(), &entry); more;
       more = tools.next_process(processes.get(), &entry)) {
    visit(entry);
  }
}

// The processes whose program file, or a loaded module, lies in `folder`.
void ListByFolder(const ToolHelp& tools, const char* folder) {
  ForEachProcess(tools, [&](const PROCESSENTRY32& entry) {
    if (IsOwnOrParent(entry.th32ProcessID)) return;
    char path[kPath];
    UniqueHandle process(OpenProcess(kQueryLimitedInformation, FALSE, entry.th32ProcessID));
    if (!process) process.reset(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, entry.th32ProcessID));
    bool image_inside = ImagePath(process.get(), tools, entry, path) && InFolder(path, folder);
    if (!image_inside && !LoadsFromFolder(tools, entry.th32ProcessID, folder)) return;
    AddProgram(entry.th32ProcessID, BaseName(entry.szExeFile), image_inside ? path : "");
  });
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
  char command[kPath + 2], folder[kPath];
  const char* parts[] = {"\"", path, "\""};
  CopyText(folder, size_t(BaseName(path) - path), path);  // without the last backslash
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started = {};
  bool ok = JoinText(command, sizeof command, parts, 3) &&
            CreateProcessA(path, command, nullptr, nullptr, FALSE, 0, nullptr, folder, &startup,
                           &started);
  UniqueHandle thread(started.hThread), process(started.hProcess);
  LogLine(ok ? "program restarted" : "program not restarted", path);
}

}  // namespace

void BeginProgramSearch() {
  ForgetFoundPrograms();
  ToolHelp tools;
  DWORD own = GetCurrentProcessId();
  if (FindToolHelp(&tools)) {
    ForEachProcess(tools, [&](const PROCESSENTRY32& entry) {
      if (entry.th32ProcessID == own) g_parent = entry.th32ParentProcessID;
    });
  }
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
  if (g_search.count == 0 && FindToolHelp(&tools)) ListByFolder(tools, folder);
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
