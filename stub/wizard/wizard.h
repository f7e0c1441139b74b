// What the entry needs from the wizard windows: the main window class, the background
// window and frame, the page sequence, the restart prompt and the markup fonts.
#pragma once
#include <cstddef>

#include "common/state.h"
#include "engine/install_state.h"

namespace ferry::stub {

// Registers the main window class "OrlenClass". Returns: false when that fails.
bool RegisterMainClass();
// Creates the background window and the wizard frame. Returns: false when that fails.
bool CreateWizardWindows();
// Runs the current Variant's page sequence until the wizard closes.
void RunPageSequence();
// Returns: true when the user left the wizard before it finished (Exit, Cancel).
bool WizardAborted();
// The restart prompt (dialog 131), modal, owned by `owner` (an HWND or none).
// Returns: IDOK when the user chose to restart.
int ShowRestartPrompt(void* owner);
enum class ScopeAnswer { kAllUsers, kCurrentUser, kCancel };
// The install-scope question (dialog 133), before any other window, with `all_users`
// chosen first.
ScopeAnswer AskInstallScope(bool all_users);
// The question about the programs that hold files (dialog 134, modal, owned by the
// frame), listing FoundProgram. Cancel also ends the wizard as a cancel.
ProgramsChoice AskAboutPrograms();
// The reason of a failure as the End page shows it: the error's message (ErrorMessage)
// with the error detail, or for kSystemError the detail, ": " and the system's own text
// for the system error.
void FormatErrorMessage(char* out, size_t capacity, InstallError code);
// Frees what the markup renderer keeps between calls: the link table (wizard/markup.h).
// Called at teardown; harmless when nothing is kept.
void FreeMarkupFonts();

}  // namespace ferry::stub
