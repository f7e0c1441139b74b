// File associations as the registry values that make them.
#pragma once
#include <string>

#include "builder/model.h"

namespace ferry::builder {

// Adds the registry values of `a` to the variant's list (".ext" names the type, the type
// has its description, icon and open command) and both keys to what its uninstaller
// removes.
void AddAssociation(const Association& a, Variant& v);

}  // namespace ferry::builder
