/*
 * Settles which id a product goes by and packs its update settings into the body of the Product
 * record. FinishProductUpdate has to run before ProductRecordBody: it fills an empty id from the
 * product name and refuses a version that does not parse, while ProductRecordBody takes both as
 * they are. Derived and random ids differ only in where their 16 bytes come from; one formatter
 * turns either into text.
 */
#include "builder/product_record.h"

#include <nettle/sha2.h>

#include <cctype>
#include <cstdio>
#include <random>

#include "builder/model_check.h"
#include "format/product.h"
#include "format/product_writer.h"
#include "format/variant_table.h"

namespace ferry::builder {

namespace {

namespace pr = format::product;

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" from 16 bytes, with the RFC 9562 variant bits
// and `version` in the version nibble (4 random, 8 custom).
std::string GuidText(uint8_t bytes[16], uint8_t version) {
  // Only the high nibble of byte 6 and the top two bits of byte 8 are replaced, in the caller's
  // array: with version 8, 0x3C in byte 6 becomes 0x8C, and 0xFF in byte 8 becomes 0xBF.
  bytes[6] = uint8_t((bytes[6] & 0x0F) | (version << 4));
  bytes[8] = uint8_t((bytes[8] & 0x3F) | 0x80);
  std::string out = "{";
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", bytes[i]);
    out += hex;
  }
  return out + "}";
}

bool IsGuid(const std::string& id) {
  static const char kPattern[] = "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
  // sizeof counts the terminating NUL, hence the - 1. Equal lengths also keep the index into
  // kPattern within bounds below.
  if (id.size() != sizeof kPattern - 1) return false;
  for (size_t i = 0; i < id.size(); ++i) {
    bool hex = std::isxdigit(static_cast<unsigned char>(id[i])) != 0;
    if (kPattern[i] == 'X' ? !hex : id[i] != kPattern[i]) return false;
  }
  return true;
}

}  // namespace

std::string ProductIdProblem(const std::string& id) {
  if (id.empty()) return "the product id is empty";
  // A leading brace commits the id to the GUID form; a malformed GUID is not tried as a
  // reverse-DNS name.
  if (id[0] == '{')
    return IsGuid(id) ? "" : "'" + id + "' is not a GUID in braces ({XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX})";
  if (id.size() > pr::kMaxIdLength)
    return "an id of " + std::to_string(id.size()) + " characters; at most 100";
  for (char c : id)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_')
      return "'" + id + "' holds '" + std::string(1, c) +
             "': a reverse-DNS id has letters, digits, '.', '-' and '_' alone";
  if (id.find('.') == std::string::npos || id.front() == '.' || id.back() == '.' ||
      id.find("..") != std::string::npos)
    return "'" + id + "' is neither a GUID in braces nor a reverse-DNS name (com.example.product)";
  return "";
}

std::string DerivedProductId(const std::string& product_name) {
  std::string text = "ferry:" + product_name;
  sha256_ctx sha;
  sha256_init(&sha);
  sha256_update(&sha, text.size(), reinterpret_cast<const uint8_t*>(text.data()));
  uint8_t digest[SHA256_DIGEST_SIZE];
  // GuidText uses the first 16 of the 32 digest bytes.
  sha256_digest(&sha, sizeof digest, digest);
  return GuidText(digest, 8);
}

std::string RandomProductId() {
  std::random_device random;
  uint8_t bytes[16];
  for (int i = 0; i < 16; i += 4) {
    uint32_t word = random();
    for (int k = 0; k < 4; ++k) bytes[i + k] = uint8_t(word >> (8 * k));
  }
  return GuidText(bytes, 4);
}

bool CarriesProductRecord(const Model& m) {
  if (m.variants.empty()) return false;
  const Variant& v = m.variants.front();
  return v.uninstaller && !v.product_name.empty() &&
         (v.flags & format::variant_table::kRegisterUninstall) != 0;
}

void FinishProductUpdate(Model& m) {
  // This stands before the early return, so a Package without the record gets an id too.
  if (m.update.id.empty()) m.update.id = DerivedProductId(m.product);
  if (!CarriesProductRecord(m) || m.version.empty()) return;
  // The parsed numbers are dropped here; only whether parsing succeeds matters.
  uint16_t numbers[4];
  if (!pr::ParseVersion(m.version.c_str(), numbers))
    throw ModelError(m.where.Of("product.version") + ": '" + m.version +
                     "' is not a version an update can compare: it must start with numbers "
                     "from 0 to 65535 separated by dots (\"1.2.3\")");
}

std::vector<uint8_t> ProductRecordBody(const Model& m) {
  const ProductUpdate& u = m.update;
  pr::ProductFields fields;
  fields.flags = (u.allow_folder_change ? pr::kAllowFolderChange : 0) |
                 (u.allow_downgrade ? pr::kAllowDowngrade : 0) |
                 (u.close_applications ? pr::kCloseApplications : 0) |
                 (u.restart_applications ? pr::kRestartApplications : 0);
  pr::ParseVersion(m.version.c_str(), fields.version.data());
  fields.close_timeout_ms = u.close_timeout_seconds * 1000;
  fields.id = u.id;
  fields.display_version = m.version;
  return pr::ProductBody(fields);
}

}  // namespace ferry::builder
