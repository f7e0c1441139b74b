// An update: an installation over the installed copy of this product
// (system/installed_product.h) whose uninstaller U still exists. Its log is kept in a
// private copy while the new version is written; once the new version's log is in
// place, the new uninstaller removes what the previous version left over, and a failed
// or cancelled update puts the previous log back, so that it stays usable.
#pragma once

namespace ferry::stub {

// The start of a preparation: decides whether this run updates an installed copy.
void PrepareUpdate();
// True from PrepareUpdate until FinishUpdate when this run updates an installed copy.
bool IsUpdating();
// The end of a preparation, before anything is written: copies U to a private file. An
// update whose copy fails still installs; it only cannot remove what is left over.
void KeepPreviousLog();
// After the action list: `installed` (the installation is complete and its log written
// to `uninstaller`, the new uninstaller; empty when there is none) runs the new
// uninstaller over the previous log, waits for it and takes its restart request;
// otherwise the previous log goes back over U. The copy is deleted either way.
void FinishUpdate(bool installed, const char* uninstaller);

}  // namespace ferry::stub
