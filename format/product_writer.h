// Writes the Product body (format/product.h) for the builder.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ferry::format::product {

struct ProductFields {
  uint32_t flags = 0;
  std::array<uint16_t, 4> version{};
  uint32_t close_timeout_ms = 0;
  std::string id;
  std::string display_version;
};

std::vector<uint8_t> ProductBody(const ProductFields& fields);

}  // namespace ferry::format::product
