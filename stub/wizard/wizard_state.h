// The wizard's windows and the page driver's state. Written by wizard/ alone; start-up
// reads it.
#pragma once
#include <cstdint>

namespace ferry::stub {

// How a page ended; kNone while it is shown. Not the buttons' control ids: the button
// bar turns a button's command into its result.
enum class PageResult {
  kNone,
  kNext,
  kExit,  // also when the wizard has finished
  kBack,
};

// The wizard's windows and the page driver's state. The background window and the frame
// are g_message_owners. Written by the wizard's windows (wizard/) and its page driver;
// the background window's and frame's close commands and the Installing page write the
// page result.
struct WizardState {
  void* banner_pane = nullptr;       // HWND (dialog 132 in the frame), hidden until used
  void* side_pane = nullptr;         // HWND (dialog 132 in the frame), hidden until used
  void* button_bar = nullptr;        // HWND (dialog 112 in the frame)
  void* page_window = nullptr;       // HWND of the current page, set by its page set-up
  void* page_proc_window = nullptr;  // HWND recorded by the common page procedure
  int centre_x = 0;                  // the screen centre, once the background exists
  int centre_y = 0;
  int dpi = 96;                      // the screen's; layouts are given for 96
  int position = 0;                  // index into the current Variant's PageSequence
  int current_page_kind = -1;        // -1 once the sequence has ended
  PageResult page_result = PageResult::kNone;
  uint32_t button_mask = 0;          // bit 0 Back, 1 Next, 2 Exit; 0x100 Exit never asks
  bool aborted = false;              // the user left before the installation completed
  // The Installing page and its progress bar (control 1009) while the page exists;
  // written by the page, read by the progress display it hands the install loop.
  void* progress_page = nullptr;
  void* progress_bar = nullptr;
};

extern WizardState g_wizard;

}  // namespace ferry::stub
