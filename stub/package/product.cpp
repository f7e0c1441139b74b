/*
 * The raw record's presence decides; product_info alone cannot show its absence.
 */
#include "package/product.h"

#include "package/package_state.h"

namespace ferry::stub {

const ProductInfo* Product() { return g_package.product.present() ? &g_package.product_info : nullptr; }

}  // namespace ferry::stub
