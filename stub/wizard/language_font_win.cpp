// The wizard font for the run's language: the first installed face of its list, with
// its charset, so that the wizard draws the language's script.
#include <windows.h>

#include <cstring>

#include "common/handles_win.h"
#include "format/languages.h"
#include "package/languages.h"
#include "wizard/windows_win.h"

namespace ferry::stub {

namespace {

int CALLBACK FaceFound(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;  // one is enough
}

// True when a font of `probe`'s face has its charset.
bool Installed(HDC dc, LOGFONTA* probe) {
  bool found = false;
  EnumFontFamiliesExA(dc, probe, FaceFound, reinterpret_cast<LPARAM>(&found), 0);
  return found;
}

}  // namespace

void ApplyLanguageFont(LOGFONTA* font) {
  const char* faces;
  uint8_t charset;
  if (!LanguageFont(&faces, &charset) || (!faces[0] && charset == 0)) return;
  // None of the faces installed: the wizard's face stays, and the charset makes GDI
  // map it to a font that has the script.
  font->lfCharSet = charset;
  UniqueScreenDc screen(GetDC(nullptr));
  LOGFONTA probe = {};
  probe.lfCharSet = charset;
  for (const char* face = faces; *face;) {
    const char* end = face;
    while (*end && *end != format::languages::kFaceSeparator) ++end;
    size_t length = size_t(end - face);
    if (length < LF_FACESIZE) {
      std::memcpy(probe.lfFaceName, face, length);
      probe.lfFaceName[length] = '\0';
      if (Installed(screen.get(), &probe)) {
        std::memcpy(font->lfFaceName, probe.lfFaceName, LF_FACESIZE);
        return;
      }
    }
    face = *end ? end + 1 : end;
  }
}

}  // namespace ferry::stub
