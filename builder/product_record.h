// The product's identity and update settings: the id's rules, the id derived from the
// product name, and the Product record (format/product.h) the Package carries when its
// first Variant writes an "Uninstall" entry.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "builder/model.h"

namespace ferry::builder {

// Why `id` is not a product id, or "" when it is one: a GUID in braces
// ("{8F4C0D2E-...}") or a reverse-DNS name ("com.example.hello": letters, digits, '.',
// '-' and '_', at least one dot, at most 100 characters).
std::string ProductIdProblem(const std::string& id);

// A GUID made from the SHA-256 of "ferry:" + name: the same name gives the same id.
std::string DerivedProductId(const std::string& product_name);

// A new random GUID in braces, for `ferry new`.
std::string RandomProductId();

// True when the Package carries the Product record: its first Variant writes an
// "Uninstall" entry (an uninstaller, a product name and the register-uninstall flag).
bool CarriesProductRecord(const Model& m);

// Fills the derived id when the manifest gave none, and refuses (ModelError naming
// product.version) a version without a leading number in a Package with the record.
void FinishProductUpdate(Model& m);

// The Product record's body.
std::vector<uint8_t> ProductRecordBody(const Model& m);

}  // namespace ferry::builder
