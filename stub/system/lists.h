// The current Variant's lists of INI values, registry values and file patches, the
// SharedDLLs counts and DLL self-registration.
#pragma once

namespace ferry::stub {

void ApplyIniList();
void ApplyRegValues();
void ApplyFilePatches();

// Adds one reference for `path` under ...\CurrentVersion\SharedDLLs.
void IncrementSharedDllCount(const char* path);

// Calls the DLL's DllRegisterServer (`register_it`) or DllUnregisterServer in this
// process; a DLL that does not load or lacks the export is skipped.
void CallSelfRegistration(const char* path, bool register_it);

}  // namespace ferry::stub
