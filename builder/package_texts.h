// Every text and name a Package carries, in one list: what the installer shows, the
// names it creates and the keys and values it writes. The builder decides the Package's
// text encoding over this list and converts it in place; a new text field of the model
// is one more line in ForEachPackageText.
#pragma once
#include <functional>
#include <string>

#include "builder/model.h"

namespace ferry::builder {

// Called with each text (changeable in place) and the key that names it in messages
// ("variant[0].files[3].name").
using PackageTextVisitor = std::function<void(std::string& text, const std::string& key)>;

// Visits every text of `model`, the default texts among them once ResolveLanguages has
// put every language's into the model. A file patch's text is file content, written byte
// for byte, and is not visited.
void ForEachPackageText(Model& model, const PackageTextVisitor& visit);

}  // namespace ferry::builder
