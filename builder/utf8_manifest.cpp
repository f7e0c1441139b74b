/*
 * Rewrites the manifest inside a program image without changing its length. RequestUtf8CodePage
 * finds the resource's bytes, has Utf8Manifest build a text of exactly that many bytes, and copies
 * it over them only when that succeeded. Utf8Manifest compacts first to gain room, then restores
 * the level slot and adds the element, and drops optional parts only while the text is still too
 * long. RemoveUtf8CodePage works directly on the same bytes, blanking the element.
 */
#include "builder/utf8_manifest.h"

#include <cctype>
#include <cstring>

#include "builder/execution_level.h"
#include "builder/pe_image.h"

namespace ferry::builder {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The text without whitespace between elements, and each run of blanks inside a tag
// made one blank.
std::string Compacted(std::string_view text) {
  std::string out;
  bool in_tag = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '<') in_tag = true;
    if (c == '>') in_tag = false;
    if (IsBlank(c)) {
      // Outside a tag every blank goes, even between the words of an element's text; inside one,
      // the first blank of a run stays, also within quoted values.
      if (!in_tag || out.empty() || out.back() == ' ') continue;
      c = ' ';
    }
    out += c;
  }
  return out;
}

void Erase(std::string& text, std::string_view from, std::string_view to) {
  size_t start = text.find(from);
  if (start == std::string::npos) return;
  size_t end = text.find(to, start);
  if (end != std::string::npos) text.erase(start, end + to.size() - start);
}

// Compaction made the level slot's blanks one; the slot gets its 29 bytes back.
void RestoreLevelSlot(std::string& text) {
  for (std::string_view slot : {kAsInvokerSlot, kRequireAdministratorSlot}) {
    std::string compact = Compacted(slot);
    // Compacted starts outside a tag, so it drops the blanks of a slot that holds no '<', while
    // the same slot inside the manifest's tag kept one. The added blank makes the two match.
    if (compact.back() != ' ') compact += ' ';
    size_t at = text.find(compact);
    if (at != std::string::npos) {
      text.replace(at, compact.size(), slot);
      return;
    }
  }
}

void AddCodePageElement(std::string& text) {
  size_t settings = text.find("</windowsSettings>");
  if (settings != std::string::npos) {
    text.insert(settings, kUtf8CodePageElement);
    return;
  }
  size_t end = text.rfind("</assembly>");
  if (end == std::string::npos) return;
  text.insert(end, std::string("<application xmlns=\"urn:schemas-microsoft-com:asm.v3\"><windowsSettings>")
                       .append(kUtf8CodePageElement)
                       .append("</windowsSettings></application>"));
}

// Pads `text` with blanks before its end tag to `size` bytes; false when it is longer.
bool PadTo(std::string& text, size_t size) {
  size_t end = text.rfind("</assembly>");
  // The length is tested first because the subtraction below would wrap around for a longer text.
  if (text.size() > size || end == std::string::npos) return false;
  text.insert(end, size - text.size(), ' ');
  return true;
}

// The span points into `program`, so it is valid only while the vector is not resized. It is empty
// when there is no manifest.
std::span<uint8_t> ManifestBytes(std::vector<uint8_t>& program) {
  std::optional<ResourceSpan> found = FindResourceData(program, kResourceManifest);
  if (!found) return {};
  return std::span<uint8_t>(program.data() + found->offset, found->size);
}

}  // namespace

std::optional<std::string> Utf8Manifest(std::string_view manifest, size_t size) {
  std::string text = Compacted(manifest);
  if (text.find("</assembly>") == std::string::npos) return std::nullopt;
  Erase(text, "<description>", "</description>");
  // This comes before any measuring, so that the slot's restored blanks count towards `size`.
  RestoreLevelSlot(text);
  if (text.find("<activeCodePage") == std::string::npos) AddCodePageElement(text);
  // Each optional part goes only when what is left does not fit.
  const std::pair<std::string_view, std::string_view> kOptional[] = {
      {"<?xml", "?>"}, {"uiAccess=\"false\"", ""}, {"<assemblyIdentity", "/>"}};
  // With 1000 bytes of text and a `size` of 980, dropping a 55-byte XML declaration leaves 945;
  // the loop stops and PadTo adds 35 blanks.
  for (const auto& [from, to] : kOptional) {
    if (text.size() <= size) break;
    // An empty `to` means that `from` is the whole part. Erase would find the empty end mark at
    // the start and remove nothing.
    if (to.empty()) {
      size_t at = text.find(from);
      if (at != std::string::npos) text.erase(at, from.size());
    } else {
      Erase(text, from, to);
    }
  }
  if (!PadTo(text, size)) return std::nullopt;
  return text;
}

bool RequestUtf8CodePage(std::vector<uint8_t>& program) {
  std::span<uint8_t> bytes = ManifestBytes(program);
  if (bytes.empty()) return false;
  std::optional<std::string> text =
      Utf8Manifest(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), bytes.size());
  if (!text) return false;
  std::memcpy(bytes.data(), text->data(), text->size());
  return true;
}

bool RemoveUtf8CodePage(std::vector<uint8_t>& program) {
  std::span<uint8_t> bytes = ManifestBytes(program);
  std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  size_t at = text.find(kUtf8CodePageElement);
  if (at == std::string::npos) return false;
  // Blanks between elements mean nothing in a manifest, so overwriting keeps both the length and
  // the meaning of the rest.
  std::memset(bytes.data() + at, ' ', kUtf8CodePageElement.size());
  return true;
}

}  // namespace ferry::builder
