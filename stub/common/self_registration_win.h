// DLLs and OCX files that register themselves (DllRegisterServer, DllUnregisterServer).
#pragma once

namespace ferry::stub {

// Calls the DLL's DllRegisterServer (`register_it`) or DllUnregisterServer. A DLL of this
// program's kind runs in this process, its own folder searched for the DLLs it imports;
// a DLL of the other kind (a 64-bit DLL, which this 32-bit process cannot load) through
// 64-bit Windows' own regsvr32, waited for. A DLL that does not load otherwise or lacks
// the export is skipped.
void CallSelfRegistration(const char* path, bool register_it);

}  // namespace ferry::stub
