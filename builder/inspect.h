// `ferry inspect`: what an installer holds, as text or JSON.
#pragma once
#include <ostream>

#include "builder/package_reader.h"

namespace ferry::builder {

void PrintInspection(const PackageView& package, bool json, std::ostream& out);

}  // namespace ferry::builder
