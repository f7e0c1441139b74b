// The markup renderer's Windows half: texts into controls, and the opening of links.
#pragma once
#include <windows.h>

namespace ferry::stub {

// Sets `text` without its tags into `control`. A RichEdit control ("RichEdit20A" or
// "RICHEDIT") also gets the formatting of every run, on top of the base colour of its
// place (the banner text colour in the banner pane, the page text colour in the page),
// and its link targets are kept in the link table for ActivateLink. Does nothing when
// `control` is null; a null `text` counts as "".
void RenderMarkup(HWND control, const char* text);

// Opens the link at cp_min ... cp_max of the RichEdit `control` (EN_LINK's range): the
// target its text registered, with variables expanded, or else the visible text of the
// range; with OpenWithAssociation and the text's extension (".htm" when it has none).
void ActivateLink(HWND control, LONG cp_min, LONG cp_max);

}  // namespace ferry::stub
