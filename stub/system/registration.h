// How an installed file marked for registration is registered, chosen by its name.
// Portable.
#pragma once

namespace ferry::stub {

// ".reg" files are merged with regedit, ".tlb" files registered with regtlib,
// everything else through the DLL's own entry points. Paths of 4 characters or fewer
// are never ".reg" or ".tlb". Returns: the kind.
enum class RegistrationKind { kDll, kRegFile, kTypeLibrary };
RegistrationKind RegistrationKindOf(const char* path);

}  // namespace ferry::stub
