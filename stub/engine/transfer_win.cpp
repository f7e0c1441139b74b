// One transfer: a "file://" copy, or a WinINet download in 4096-byte chunks with the
// window messages dispatched between them. wininet.dll is loaded on the first download
// only, from the system folder: the installer then starts on systems without Internet
// Explorer's WinINet (the first Windows 95) as long as it downloads nothing, and a
// planted wininet.dll beside setup.exe is never loaded.
#include <windows.h>
#include <wininet.h>

#include "common/file_win.h"
#include "common/handles_win.h"
#include "common/memory.h"
#include "common/pump_win.h"
#include "common/system_library_win.h"
#include "common/text.h"
#include "engine/downloads.h"
#include "engine/install_progress.h"
#include "engine/install_state.h"
#include "package/variants.h"

namespace ferry::stub {

namespace {

constexpr DWORD kChunk = 4096;
constexpr DWORD kHttpOk = 200;

// The WinINet entry points, looked up once per run.
struct WinInet {
  HINTERNET(WINAPI* open)(LPCSTR, DWORD, LPCSTR, LPCSTR, DWORD);
  HINTERNET(WINAPI* open_url)(HINTERNET, LPCSTR, LPCSTR, DWORD, DWORD, DWORD_PTR);
  BOOL(WINAPI* query_available)(HINTERNET, LPDWORD, DWORD, DWORD_PTR);
  BOOL(WINAPI* read)(HINTERNET, LPVOID, DWORD, LPDWORD);
  BOOL(WINAPI* close)(HINTERNET);
  BOOL(WINAPI* query_info)(HINTERNET, DWORD, LPVOID, LPDWORD, LPDWORD);
};
WinInet g_inet;
static_assert(sizeof(WinInet) == 6 * sizeof(FARPROC));

constexpr const char* kInetNames[] = {"InternetOpenA",     "InternetOpenUrlA",
                                      "InternetQueryDataAvailable", "InternetReadFile",
                                      "InternetCloseHandle", "HttpQueryInfoA"};

// WinINet's handles are closed through the entry point looked up with the others.
struct InternetPolicy {
  using Type = HINTERNET;
  static constexpr Type None() { return nullptr; }
  static void Close(Type h) { g_inet.close(h); }
};

// wininet.dll from the first download to teardown, and the internet session from the
// first download until the install loop stops or finishes. The session is closed
// before the library is freed.
KeptModule g_wininet;
Kept<InternetPolicy> g_session;

bool LoadWinInet() {
  if (g_wininet) return true;
  UniqueModule module(LoadSystemLibrary("wininet.dll"));
  if (!module ||
      !FindProcedures(module.get(), kInetNames, sizeof kInetNames / sizeof *kInetNames, &g_inet)) {
    return false;
  }
  g_wininet.reset(module.release());
  return true;
}

// The session for the whole run, opened on first use with the program title as agent.
HINTERNET Session() {
  if (!g_session && LoadWinInet()) {
    g_session.reset(g_inet.open(MessageText(msg::kCaption), INTERNET_OPEN_TYPE_PRECONFIG, nullptr,
                                nullptr, 0));
  }
  return g_session.get();
}

bool CopyFileLocation(const char* local, const char* remote) {
  char source[kPath];
  return FileLocationPath(source, sizeof source, remote) && CopyFileA(source, local, FALSE);
}

// A web server answers a missing part with an error page: only 200 is the part. Other
// schemes (ftp) have no status; what they send is checked like every part.
bool AnsweredOk(HINTERNET url) {
  DWORD status = kHttpOk, size = sizeof status;
  g_inet.query_info(url, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr);
  return status == kHttpOk;
}

bool Stopped() { return g_install.cancelled || (g_install.user_left && g_install.user_left()); }

// Reads the answer into `out` until the server has no more. (The chunk is not on the
// stack: no frame of the installer reaches a page.)
bool Receive(HINTERNET url, HANDLE out, uint32_t expected, int start, int end) {
  HeapBlock<uint8_t> chunk;
  if (!chunk.Allocate(kChunk)) return false;
  uint8_t* buffer = chunk.get();
  uint64_t done = 0;
  int shown = start;
  for (;;) {
    DWORD available = 0;
    if (!g_inet.query_available(url, &available, 0, 0) || available == 0) break;
    DWORD read = 0;
    if (!g_inet.read(url, buffer, available < kChunk ? available : kChunk, &read) ||
        WriteToFile(out, buffer, read) != FileStatus::kOk) {
      return false;
    }
    done += read;
    int percent = TransferPercent(start, end, done, expected);
    if (start != end && percent != shown) SetProgressPercent(shown = percent);
    PumpMessages();
    if (Stopped()) return false;
  }
  SetProgressPercent(end);
  return true;
}

bool Download(const char* local, const char* remote, uint32_t expected, int start, int end) {
  HINTERNET session = Session();
  if (!session || Stopped()) return false;
  DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE;
  Unique<InternetPolicy> url(g_inet.open_url(session, remote, nullptr, 0, flags, 0));
  if (!url || !AnsweredOk(url.get())) return false;
  UniqueFile out(CreateFileForWrite(local));
  return out && Receive(url.get(), out.get(), expected, start, end);
}

}  // namespace

bool DownloadFile(const char* local, const char* remote, uint32_t expected_size,
                  int progress_start, int progress_end) {
  bool ok = IsFileLocation(remote)
                ? CopyFileLocation(local, remote)
                : Download(local, remote, expected_size, progress_start, progress_end);
  if (!ok) DeleteFileA(local);
  return ok;
}

void CloseInternetHandle() { g_session.reset(); }

void ReleaseDownloads() {
  RemovePartFolder();
  CloseInternetHandle();
  g_wininet.reset();
}

}  // namespace ferry::stub
