// The version and language test against an installed file's version resource.
#include <windows.h>

#include "common/memory.h"
#include "common/version_api_win.h"
#include "engine/file_writer.h"
#include "engine/file_writer_rules.h"
#include "engine/install_messages.h"
#include "engine/paths.h"
#include "package/variants.h"

namespace ferry::stub {

namespace {

constexpr uint32_t kGeneralGroup = 7;
constexpr uint32_t kNewerQuestion = 29;
constexpr uint32_t kLanguageQuestion = 30;
constexpr size_t kQuestionBuffer = 2048;

class BoxQuestions final : public VersionQuestions {
 public:
  bool NewerQuestionEmpty() override { return MessageText(kGeneralGroup, kNewerQuestion)[0] == 0; }
  bool OverwriteNewer() override { return Ask(kNewerQuestion); }
  bool OverwriteLanguage() override { return Ask(kLanguageQuestion); }

 private:
  static bool Ask(uint32_t index) {
    char text[kQuestionBuffer];
    FormatMessageText(text, sizeof text, MessageText(kGeneralGroup, index), g_paths.destination);
    return ShowMessage(text, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
  }
};

void ReadInstalledVersion(void* block, InstalledVersion* out) {
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (VersionQueryValue(block, "\\", reinterpret_cast<void**>(&fixed), &length) && fixed &&
      length >= sizeof *fixed) {
    out->has_fixed_info = true;
    out->version_ms = fixed->dwFileVersionMS;
    out->version_ls = fixed->dwFileVersionLS;
  }
  WORD* translation = nullptr;
  if (VersionQueryValue(block, "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                     &length) &&
      translation && length >= sizeof(WORD)) {
    out->has_language = true;
    out->language = translation[0];
  }
}

}  // namespace

bool CheckVersion(const format::file_table::FileEntry& entry) {
  DWORD ignored = 0;
  DWORD size = VersionInfoSize(g_paths.destination, &ignored);
  if (size == 0) return true;
  void* block = nullptr;
  if (!Allocate(size, &block)) return true;
  InstalledVersion installed;
  bool read = VersionInfo(g_paths.destination, 0, size, block) != 0;
  if (read) ReadInstalledVersion(block, &installed);
  Free(&block);
  if (!read) return true;
  BoxQuestions questions;
  return DecideVersion(entry, installed, g_package.silent_mode, questions);
}

}  // namespace ferry::stub
