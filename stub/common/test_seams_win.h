// Failures that Wine never produces, made on demand in the 64-bit test twin of the
// installer (built with FERRY_TEST_SEAMS); the shipped program has none of this.
#pragma once

namespace ferry::stub {

#ifdef FERRY_TEST_SEAMS
// True, with the last error set to ERROR_ACCESS_DENIED, when the environment variable
// FERRY_TEST_DENY names `operation` ("folder": creating a folder, "file": creating a
// file the installer writes; "rights": the uninstaller of an installation for all users
// runs without administrator rights): the caller then acts as on such a Windows.
bool AccessDeniedForTest(const char* operation);
// The Windows the installer finds itself on, as the environment variable
// FERRY_TEST_SYSTEM says: "x86" (32-bit Windows), "arm64" (Windows 10 on Arm64),
// "arm64-x64" (Windows 11 on Arm64, which runs x64 programs). Returns: false when unset.
bool SystemForTest(unsigned short* machine, bool* runs_x64);
#else
inline bool AccessDeniedForTest(const char*) { return false; }
inline bool SystemForTest(unsigned short*, bool*) { return false; }
#endif

}  // namespace ferry::stub
