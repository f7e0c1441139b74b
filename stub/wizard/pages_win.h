// The page procedures, one per page kind.
#pragma once
#include <windows.h>

namespace ferry::stub {

// Returns: the dialog procedure of page kind `kind`.
DLGPROC PageProcedureOf(int kind);

}  // namespace ferry::stub
