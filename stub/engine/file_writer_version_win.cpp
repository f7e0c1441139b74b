// The version and language test against an installed file's version resource.
#include <windows.h>

#include "common/memory.h"
#include "common/text.h"
#include "common/version_api_win.h"
#include "engine/file_writer.h"
#include "engine/file_writer_rules.h"
#include "package/package_state.h"
#include "package/variants.h"

namespace ferry::stub {

namespace {

constexpr size_t kQuestionBuffer = 2048;

// Puts the questions in message boxes. It keeps only the pointer to the path, so the path must
// outlive the object, as CheckVersion's argument does.
class BoxQuestions final : public VersionQuestions {
 public:
  explicit BoxQuestions(const char* destination) : destination_(destination) {}
  bool NewerQuestionEmpty() override {
    return MessageText(msg::kOverwriteNewer)[0] == 0;
  }
  bool OverwriteNewer() override { return Ask(msg::kOverwriteNewer); }
  bool OverwriteLanguage() override { return Ask(msg::kOverwriteLanguage); }

 private:
  bool Ask(MessageId question) {
    char text[kQuestionBuffer];
    FormatMessageText(text, sizeof text, MessageText(question), destination_);
    // No is the default button, so a hasty Enter keeps the installed file; any result but IDYES
    // counts as No.
    return ShowMessage(text, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
  }
  const char* destination_;
};

// Copies the values out, since both queries return pointers into `block`. A part that is absent or
// too short leaves its flag false, and DecideVersion then skips that test.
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
    // The value is an array of language and code page pairs; only the first language is taken,
    // 0x0409 from 0x0409, 0x04B0.
    out->language = translation[0];
  }
}

}  // namespace

bool CheckVersion(const format::file_table::FileEntry& entry, const char* destination) {
  DWORD ignored = 0;
  DWORD size = VersionInfoSize(destination, &ignored);
  // Zero means no version information could be found. Like the two failures below, it installs the
  // entry without a question.
  if (size == 0) return true;
  HeapBlock<uint8_t> block;
  if (!block.Allocate(size)) return true;
  if (!VersionInfo(destination, 0, size, block.get())) return true;
  InstalledVersion installed;
  ReadInstalledVersion(block.get(), &installed);
  BoxQuestions questions(destination);
  return DecideVersion(entry, installed, g_package.silent_mode, questions);
}

}  // namespace ferry::stub
