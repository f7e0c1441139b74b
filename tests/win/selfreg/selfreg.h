// The helper DLL that selfreg_importer.dll imports: it must lie beside the importer.
#pragma once

#ifdef SELFREG_HELPER
#define SELFREG_HELPER_API extern "C" __declspec(dllexport)
#else
#define SELFREG_HELPER_API extern "C" __declspec(dllimport)
#endif

SELFREG_HELPER_API const char* HelperWord();
