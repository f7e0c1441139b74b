// The DLL beside selfreg_importer.dll that it imports.
#include <windows.h>

#define SELFREG_HELPER
#include "selfreg.h"

extern "C" __declspec(dllexport) const char* HelperWord() { return "with its helper"; }
