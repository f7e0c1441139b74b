// The page procedures, one per page kind.
#pragma once
#include <windows.h>

namespace ferry::stub {

// Returns: the dialog procedure of page kind `kind` (a kind without a page of its own
// shows its texts like the Welcome page).
DLGPROC PageProcedureOf(int kind);

INT_PTR CALLBACK DirectoryPageProc(HWND page, UINT message, WPARAM w, LPARAM l);
INT_PTR CALLBACK InstallingPageProc(HWND page, UINT message, WPARAM w, LPARAM l);
INT_PTR CALLBACK EndPageProc(HWND page, UINT message, WPARAM w, LPARAM l);

}  // namespace ferry::stub
