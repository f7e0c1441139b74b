// The run log: one line of text per action of a run (start-up facts, each file and
// system change, errors, the exit code), for the people and tools that look back at an
// unattended installation. Lines go through a small buffer in g_run_log
// (common/state.h); the file is the platform's (run_log_win.cpp). Writing the log never
// fails a run: a log that cannot be written is dropped. Portable.
#pragma once
#include <cstdint>

#include "common/state.h"

namespace ferry::stub {

// Adds "<label>: <text>", or "<label>" alone when `text` is null. Line breaks and other
// control characters inside the text become one space each, so every line stays one.
void LogLine(const char* label, const char* text = nullptr);

// Adds "<label> <number>: <text>", or "<label> <number>" when `text` is null.
void LogNumber(const char* label, long number, const char* text = nullptr);

// Writes the buffered lines to the open log. A failed write drops the log.
void FlushRunLog();

// Ends the wait for a log file: this run has none, and its lines are dropped.
void DropRunLog();

// Returns: true while lines may still reach a log file.
bool RunLogWanted();

// --- Windows (run_log_win.cpp) -------------------------------------------------------

// Creates (or empties) the log at `path` and writes the lines held so far into it. A
// path that cannot be opened, or that names `protect` (the file the Package is read
// from), drops the log. Returns: true when the log is open.
bool OpenRunLog(const char* path, const char* protect);

// Adds "<label>: <the local date and time>", as "2026-12-15 13:24:58".
void LogStartTime(const char* label);

// Flushes and closes the log; later lines are dropped.
void CloseRunLog();

}  // namespace ferry::stub
