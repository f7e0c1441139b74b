// The run log's file: created when the run knows it has one, written as the buffer
// fills, closed at the end of the run.
#include <windows.h>

#include "common/file_win.h"
#include "common/handles_win.h"
#include "common/run_log.h"
#include "common/text.h"

namespace ferry::stub {

namespace {

// The open log; none before OpenRunLog and after CloseRunLog.
KeptHandle g_log_file;

bool WriteLogBytes(const char* bytes, uint32_t size) {
  return WriteToFile(g_log_file.get(), bytes, size) == FileStatus::kOk;
}

// "2026-12-15 13:24:58", local time.
void FormatNow(char out[32]) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  const unsigned fields[] = {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
  const char separators[] = "-- ::";
  char* at = out;
  for (int i = 0; i < 6; ++i) {
    FormatDecimal(at, 8, fields[i], i == 0 ? 4 : 2);
    while (*at) ++at;
    if (i < 5) *at++ = separators[i];
  }
}

bool FullPath(const char* path, char out[kPath]) {
  DWORD n = GetFullPathNameA(path, kPath, out, nullptr);
  return n > 0 && n < kPath;
}

}  // namespace

bool OpenRunLog(const char* path, const char* protect) {
  RunLogState& log = g_run_log;
  char full[kPath], kept[kPath];
  bool usable = !log.dropped && !g_log_file && FullPath(path, full) &&
                !(FullPath(protect, kept) && EqualsIgnoringCase(full, kept));
  UniqueFile file(usable ? CreateFileA(full, GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)
                         : INVALID_HANDLE_VALUE);
  if (!file) {
    DropRunLog();
    return false;
  }
  g_log_file.reset(file.release());
  log.write = WriteLogBytes;
  CopyText(log.path, kPath, full);
  FlushRunLog();
  return true;
}

void LogStartTime(const char* label) {
  char now[32];
  FormatNow(now);
  LogLine(label, now);
}

void CloseRunLog() {
  RunLogState& log = g_run_log;
  FlushRunLog();
  g_log_file.reset();
  log.write = nullptr;
  DropRunLog();
}

}  // namespace ferry::stub
