// The installation's one state. Portable, so that natively tested code links.
#include "engine/install_state.h"

namespace ferry::stub {

InstallState g_install;

namespace {

bool InTable(int index) {
  return g_install.results && index >= 0 && uint32_t(index) < g_install.entry_count;
}

}  // namespace

void SetEntryResult(int index, InstallResult result) {
  if (InTable(index)) g_install.results[index] = result;
}

void SetEntryResult(InstallResult result) { SetEntryResult(g_install.entry_index, result); }

InstallResult EntryResult(int index) {
  return InTable(index) ? g_install.results[index] : InstallResult::kNotWritten;
}

InstallResult EntryResult() { return EntryResult(g_install.entry_index); }

}  // namespace ferry::stub
