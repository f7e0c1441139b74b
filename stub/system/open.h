// Opening a document or address with the program Windows associates with it.
#pragma once

namespace ferry::stub {

// Asks the shell to "open" `file`; when that fails, starts the program registered for
// `extension` (with its dot) under HKEY_CLASSES_ROOT with `file` as its argument. A
// failure of both shows nothing and reports nothing.
void OpenWithAssociation(const char* file, const char* extension);

}  // namespace ferry::stub
