// The encoding of a Package's texts: the chosen ANSI code page when every text and name
// has an exact form there (the Package is then what builders have always written), UTF-8
// otherwise or when the manifest asks for it.
#pragma once
#include "builder/model.h"

namespace ferry::builder {

// Fills in the default texts, refuses a text that is not valid UTF-8 (ModelError naming
// its key), then either converts every text in place to `model.code_page` or marks the
// Package as UTF-8 (the SetupHeader option kUtf8Texts). Run once the model is complete
// and checked: it rewrites the uninstaller entries' data from the converted texts.
void EncodePackageTexts(Model& model);

// True when the model's texts are UTF-8 (EncodePackageTexts has run).
bool HasUtf8Texts(const Model& model);

}  // namespace ferry::builder
