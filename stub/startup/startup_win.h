// Start-up initialisation and teardown of the process.
#pragma once
#include <windows.h>

namespace ferry::stub {

// In order: single instance (an "OrlenClass" window brings itself forward and the
// function returns false), OsClass and the NT flags, COM, uxtheme and the common
// controls, the rich-edit library, the source path.
// Returns: true to go on.
bool StartupInitialise(HINSTANCE instance);

// Draws controls without visual styles (the non-client area keeps them), when
// uxtheme.dll offers SetThemeAppProperties.
void UseClassicControls();

// Releases what StartupInitialise acquired, and the downloads and markup fonts of the
// run. Runs once; later calls do nothing.
void Teardown();

}  // namespace ferry::stub
