// Drives the stub's own install loop the way the wizard's page driver does, for the
// cases a silent run cannot reach, and prints the outcome as "name=value" lines:
//
//   install_probe cancel SETUP [STEPS]
//                                loads SETUP's Package, prepares, and presses "Cancel"
//                                (StopInstall from a window message) while the first
//                                file after STEPS install steps (default 0) is being
//                                decoded; then lists what is left in the install folder.
//   install_probe install SETUP  loads SETUP's Package and runs the install loop to its
//                                end, then prints the install error, the system error
//                                and the error detail.
//   install_probe private-folder  makes the installer's private temporary folder and
//                                prints its path and its access list as Windows
//                                reports it, and the same of a plain new folder beside it.
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/file_win.h"
#include "common/state.h"
#include "engine/install.h"
#include "engine/install_state.h"
#include "package/package.h"
#include "package/package_state.h"
#include "paths/install_folder.h"
#include "streams/reading_state.h"
#include "engine/install.h"
#include "system/finish.h"

namespace stub = ferry::stub;

namespace {

LRESULT CALLBACK CancelWindow(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_APP) {
    stub::StopInstall();  // what the Installing page's Cancel does after its question
    std::printf("cancel_pressed=1\n");
    return 0;
  }
  return DefWindowProcA(window, message, w, l);
}

HWND MakeCancelWindow() {
  WNDCLASSA window_class = {};
  window_class.lpfnWndProc = CancelWindow;
  window_class.hInstance = GetModuleHandleA(nullptr);
  window_class.lpszClassName = "FerryProbeCancel";
  RegisterClassA(&window_class);
  return CreateWindowA("FerryProbeCancel", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                       window_class.hInstance, nullptr);
}

void ListFolder(const char* folder) {
  std::string pattern = std::string(folder) + "\\*";
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA(pattern.c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (found.cFileName[0] != '.') std::printf("left=%s\n", found.cFileName);
  } while (FindNextFileA(find, &found));
  FindClose(find);
}

// Loads SETUP's Package on XP as the entry does, with the default install folders.
bool Load(const char* setup) {
  stub::g_startup.os_class = ferry::format::file_table::kOsXpOrLater;
  stub::g_startup.nt = true;
  stub::CopyText(stub::g_startup.switches.source_path, stub::kPath, setup);
  if (!stub::LoadPackage()) {
    std::printf("loaded=0\n");
    return false;
  }
  stub::ComputeDefaultFolders();
  return true;
}

// Cancel is pressed once `after_steps` install steps are done, and handled by the next
// decoder's first message pump.
int Cancel(const char* setup, int after_steps) {
  if (!Load(setup)) return 1;
  HWND window = MakeCancelWindow();
  int prepared = stub::PrepareInstall();
  std::printf("prepared=%d\n", prepared);
  if (after_steps == 0) PostMessageA(window, WM_APP, 0, 0);
  int steps = 0;
  while (stub::g_install.in_progress) {
    if (!stub::InstallStep()) {
      stub::FinishInstallation();
      break;
    }
    if (++steps == after_steps) PostMessageA(window, WM_APP, 0, 0);
  }
  std::printf("steps=%d\nerror=%d\ncancelled=%d\nin_progress=%d\nsource_open=%d\n", steps,
              int(stub::g_install.error_code), stub::g_install.cancelled ? 1 : 0,
              stub::g_install.in_progress ? 1 : 0, stub::g_reading.payload_source ? 1 : 0);
  char folder[stub::kPath];
  stub::CopyText(folder, sizeof folder, stub::g_current.install_folder);
  size_t n = std::strlen(folder);
  if (n && folder[n - 1] == '\\') folder[n - 1] = 0;
  ListFolder(folder);
  stub::FreePackage();
  return 0;
}

// Installs `times` times over in one process, as a wizard does when the user goes back
// and installs again; the lines of each run after the first carry its number.
int Install(const char* setup, int times) {
  if (!Load(setup)) return 1;
  for (int run = 1; run <= times; ++run) {
    char tag[8] = "";
    if (run > 1) std::snprintf(tag, sizeof tag, "%d", run);
    int prepared = stub::PrepareInstall();
    std::printf("prepared%s=%d\n", tag, prepared);
    while (prepared && stub::g_install.in_progress) {
      if (!stub::InstallStep()) {
        stub::FinishInstallation();
        break;
      }
    }
    std::printf("error%s=%d\nsystem_error%s=%lu\ndetail%s=%s\n", tag,
                int(stub::g_install.error_code), tag,
                static_cast<unsigned long>(stub::g_install.system_error), tag,
                stub::g_install.error_detail);
  }
  stub::FreePackage();
  return 0;
}

// "<label>_path=..." and "<label>_access=<owner and access list in SDDL>".
void PrintAccess(const char* label, const char* folder) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  SECURITY_INFORMATION wanted = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  char* text = nullptr;
  if (GetNamedSecurityInfoA(folder, SE_FILE_OBJECT, wanted, nullptr, nullptr, nullptr, nullptr,
                            &descriptor) == ERROR_SUCCESS) {
    ConvertSecurityDescriptorToStringSecurityDescriptorA(descriptor, SDDL_REVISION_1, wanted, &text,
                                                         nullptr);
  }
  std::printf("%s_path=%s\n%s_access=%s\n", label, folder, label, text ? text : "");
  LocalFree(text);
  LocalFree(descriptor);
}

int PrivateFolder() {
  char folder[MAX_PATH] = {};
  if (!stub::PrivateTempFolder(folder)) return 1;
  PrintAccess("private", folder);
  char plain[MAX_PATH];
  std::snprintf(plain, sizeof plain, "%splain", folder);
  plain[std::strlen(folder) - 1] = '-';  // "...\\ferry<n>-plain", beside it
  CreateDirectoryA(plain, nullptr);
  PrintAccess("plain", plain);
  RemoveDirectoryA(plain);
  stub::RemovePrivateTempFolder();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "private-folder") == 0) return PrivateFolder();
  if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "cancel") == 0) {
    return Cancel(argv[2], argc == 4 ? std::atoi(argv[3]) : 0);
  }
  if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "install") == 0) {
    return Install(argv[2], argc == 4 ? std::atoi(argv[3]) : 1);
  }
  std::fprintf(stderr, "usage: install_probe cancel SETUP [STEPS] | install SETUP [TIMES]\n");
  return 2;
}
