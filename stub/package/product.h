// The Package's Product record: the product's id, this Package's version and the
// settings of updates over an installed copy (format/product.h).
#pragma once
#include "format/product.h"

namespace ferry::stub {

using ProductInfo = format::product::Info;

// The Product record as the loader read and checked it; its texts point into the
// loaded record. Returns: nullptr when the Package carries none.
const ProductInfo* Product();

}  // namespace ferry::stub
