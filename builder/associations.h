// File associations as the registry values that make them.
#pragma once
#include <string>

#include "builder/model.h"

namespace ferry::builder {

// Adds the registry values of `a` to the variant's list (".ext" names the type, the type
// has its description, icon and open command) and both keys to what its uninstaller
// removes, each in the registry view `view` (RegistryView of the Package).
void AddAssociation(const Association& a, uint32_t view, Variant& v);

}  // namespace ferry::builder
