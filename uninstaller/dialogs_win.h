// What the user sees: the question before anything is removed, a progress window while
// it is, and the result. Texts come from the uninstaller's texts record (4660).
#pragma once
#include <windows.h>

#include <cstdint>

namespace ferry::uninstaller {

bool AskToRemove(const char* title, const char* question);

class ProgressWindow {
 public:
  ProgressWindow(const char* title, const char* text, uint32_t total);
  ~ProgressWindow();
  ProgressWindow(const ProgressWindow&) = delete;
  ProgressWindow& operator=(const ProgressWindow&) = delete;
  // One more item done; handles the window's messages.
  void Advance();
  HWND window() const { return window_; }

 private:
  HWND window_ = nullptr;
  HWND bar_ = nullptr;
  uint32_t done_ = 0;
  uint32_t total_ = 0;
};

void ShowResult(HWND owner, const char* title, const char* text, bool warning);

}  // namespace ferry::uninstaller
