// The page driver's interface for the pages: set-up, buttons, moving between pages.
#pragma once
#include <windows.h>

#include <cstdint>

#include "common/state.h"
#include "wizard/wizard_state.h"

namespace ferry::stub {

// Button mask bits.
inline constexpr uint32_t kBackEnabled = 0x1;
inline constexpr uint32_t kNextEnabled = 0x2;
inline constexpr uint32_t kExitEnabled = 0x4;
inline constexpr uint32_t kExitWithoutAsking = 0x100;
inline constexpr uint32_t kAllButtons = kBackEnabled | kNextEnabled | kExitEnabled;

// Shows the page of the current page kind with `procedure` until it has a result.
// Returns: the page result; kExit when the page cannot be created.
PageResult ShowPage(DLGPROC procedure);

// The banner and side panes dressed for page kind `kind` (brushes, banner controls,
// title and subtitle, sizes, shown or hidden).
void DressPanes(int kind);

// Moves on to the first page of kind `kind` in the sequence (the next Next lands on it);
// nothing when the sequence has none.
void GoToPage(int kind);

// What every page does at WM_INITDIALOG after the common page procedure: records the
// page, clears the link targets, sets the window captions, renders texts 2 to 5 of the
// page's message group into controls 1000 to 1003, the button captions and `mask`.
void SetUpPage(HWND page, uint32_t mask);
void SetButtonMask(uint32_t mask);
// Sets the Back (0), Next (1) or Exit (2) button's caption to MessageId 8.index.
void SetButtonCaption(int button, uint32_t index);
// Puts the keyboard focus on a button of the button bar (kBackButton, kNextButton,
// kExitButton).
void FocusButton(int id);
// Tells the button bar that the page dealt with a button command. Returns: TRUE.
INT_PTR ClaimCommand(HWND dialog);

}  // namespace ferry::stub
