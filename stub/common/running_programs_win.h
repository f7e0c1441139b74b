// Programs that hold files an installation replaces or a removal deletes: found through
// the Restart Manager (Windows Vista and later, loaded at run time) or, where it is
// missing or finds nothing, as the processes whose program file or a loaded module lies
// in the product's folder (ToolHelp); closed politely, ended only when asked to force,
// and started again afterwards. This process and the one that started it are never
// among them. Each step writes its lines into the run log.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/text.h"

namespace ferry::stub {

// More programs than this are not listed, closed or restarted: their files go the way
// of files in use.
inline constexpr size_t kMaxRunningPrograms = 16;

enum class ProgramState : uint8_t { kRunning, kClosed, kEnded, kNotClosed };

struct RunningProgram {
  uint32_t id = 0;
  ProgramState state = ProgramState::kRunning;
  char name[64] = {};     // as the list shows it: the Restart Manager's name, or the file's
  char path[kPath] = {};  // the program file when it lies in the folder: started again
};

// Starts a search: a Restart Manager session where Windows has one.
void BeginProgramSearch();

// Adds an existing file that will be replaced or deleted to the search (the Restart
// Manager's resources; nothing without a session).
void AddFileToProgramSearch(const char* path);

// Ends the search: the Restart Manager's list of the processes that hold the files,
// else the processes whose program file or a loaded module lies in `folder` (a full
// path ending with a backslash). Returns: the number found.
size_t FindProgramsHoldingFiles(const char* folder);

size_t FoundProgramCount();
const RunningProgram& FoundProgram(size_t index);

// Asks the found programs to close (RmShutdown without force, or WM_CLOSE to their
// visible top-level windows) and waits up to `timeout_ms` for them to end, handling
// this thread's window messages meanwhile; with `force`, ends those still running.
// Returns: true when none is still running.
bool CloseFoundPrograms(uint32_t timeout_ms, bool force);

// Starts the programs that were closed or ended again (RmRestart; else their program
// files, from their folders, without arguments), then forgets them.
void RestartFoundPrograms();

// Forgets the found programs and ends the Restart Manager session.
void ForgetFoundPrograms();

}  // namespace ferry::stub
