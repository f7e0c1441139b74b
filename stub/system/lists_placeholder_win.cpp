// Placeholder until the Variant's lists are applied: no INI value, registry value, file
// patch, SharedDLLs count or self-registration is made.
#include "system/lists.h"

namespace ferry::stub {

void ApplyIniList() {}
void ApplyRegValues() {}
void ApplyFilePatches() {}
void IncrementSharedDllCount(const char*) {}
void CallSelfRegistration(const char*, bool) {}

}  // namespace ferry::stub
