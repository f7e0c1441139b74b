/*
 * Finds out which decoders each stub carries and picks the smallest stub that covers a Package.
 * Decoder sets are bit masks throughout: StubDecoders builds one from the text inside the stub's
 * bytes, and ChooseStub and PickStub compare such masks with the needed one. KeepAutoToStubs works
 * the other way round and narrows the automatic methods to what the stubs at hand can decode.
 */
#include "builder/stub_choice.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace ferry::builder {
namespace {

// Leaves out the literal's own NUL: in a stub the names follow the colon directly, and the NUL
// comes after them.
constexpr size_t kTextLength = sizeof kDecodersText - 1;
constexpr size_t kLongestList = 64;

struct KnownDecoder {
  const char* name;
  uint32_t bit;
};
constexpr KnownDecoder kKnown[] = {{"copy", decoders::kCopy},
                                   {"zlib", decoders::kZlib},
                                   {"bzip2", decoders::kBzip2},
                                   {"lzma", decoders::kLzma}};

std::vector<uint8_t>::const_iterator FindText(const std::vector<uint8_t>& stub) {
  return std::search(stub.begin(), stub.end(), kDecodersText, kDecodersText + kTextLength);
}

// "zlib,lzma" gives 1 | 2 | 8 = 11. Names must match whole and in lower case; an empty one, from
// an empty list or a doubled comma, matches nothing and throws.
uint32_t ParseList(const std::string& list) {
  uint32_t mask = decoders::kCopy;  // every stub with the text copies copy items
  size_t start = 0;
  for (;;) {
    size_t comma = list.find(',', start);
    std::string name = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    auto known = std::find_if(std::begin(kKnown), std::end(kKnown),
                              [&](const KnownDecoder& k) { return name == k.name; });
    if (known == std::end(kKnown))
      throw std::runtime_error("the stub names the decoder '" + name + "', which this builder does not know");
    mask |= known->bit;
    if (comma == std::string::npos) return mask;
    start = comma + 1;
  }
}

}  // namespace

// Byte 3 gives 8, the LZMA bit. The range is tested before the shift, since shifting a 32-bit
// value by 32 or more is undefined.
uint32_t DecoderOf(uint8_t method_byte) { return method_byte < 4 ? 1u << method_byte : 0; }

bool HasDecoderText(const std::vector<uint8_t>& stub) { return FindText(stub) != stub.end(); }

uint32_t StubDecoders(const std::vector<uint8_t>& stub) {
  auto at = FindText(stub);
  if (at == stub.end()) return decoders::kZlib | decoders::kBzip2;
  auto list = at + kTextLength;
  auto end = std::find(list, stub.end(), uint8_t(0));
  // The length limit keeps a NUL far off in the stub from turning unrelated bytes into decoder
  // names.
  if (end == stub.end() || end - list > std::ptrdiff_t(kLongestList))
    throw std::runtime_error(std::string("the stub's ") + kDecodersText + " text has no end");
  return ParseList(std::string(list, end));
}

std::string DecoderNames(uint32_t mask) {
  std::string out;
  for (const KnownDecoder& k : kKnown) {
    if (!(mask & k.bit)) continue;
    if (!out.empty()) out += ", ";
    out += k.name;
  }
  return out.empty() ? "none" : out;
}

// The result refers into `candidates`, so the vector must outlive it and stay unchanged; the same
// holds for PickStub.
const StubCandidate& ChooseStub(const std::vector<StubCandidate>& candidates, uint32_t needed) {
  // Stays null until a candidate has all needed bits. For needed 10 (zlib and lzma) a mask of 11
  // fits, but 7 does not, as 7 & 10 is 2. The strict size comparison keeps the earlier of two
  // equals.
  const StubCandidate* best = nullptr;
  for (const StubCandidate& c : candidates)
    if ((c.decoders & needed) == needed && (!best || c.bytes.size() < best->bytes.size())) best = &c;
  if (best) return *best;
  std::string why = "no stub decodes what the Package needs (" + DecoderNames(needed) + ")";
  if (candidates.empty()) throw std::runtime_error(why + ": none was found");
  for (const StubCandidate& c : candidates)
    why += "; " + c.path.string() + " lacks " + DecoderNames(needed & ~c.decoders);
  throw std::runtime_error(why);
}

const StubCandidate& PickStub(const std::vector<StubCandidate>& stubs, bool named, uint32_t needed) {
  // Only the first stub is tested, as a named one is expected to be alone in the list. ChooseStub
  // then returns it, or throws if the list is empty.
  if (named && !stubs.empty() && (needed & ~stubs[0].decoders))
    throw std::runtime_error(stubs[0].path.string() + ": the stub cannot decode this Package: it lacks " +
                             DecoderNames(needed & ~stubs[0].decoders) + " (it decodes " +
                             DecoderNames(stubs[0].decoders) + "); give a stub that does, or another --method");
  return ChooseStub(stubs, needed);
}

std::string StubLabel(const StubCandidate& stub) {
  return stub.path.filename().string() + " (" + DecoderNames(stub.decoders) + ")";
}

Method AutoForStubs(Method method, const std::vector<StubCandidate>& stubs) {
  if (method != Method::kAuto) return method;
  // One stub with LZMA is enough to keep plain auto, since ChooseStub can later settle on that
  // one. An empty list counts as having no LZMA.
  for (const StubCandidate& c : stubs)
    if (c.decoders & decoders::kLzma) return method;
  return Method::kAutoWithoutLzma;
}

void KeepAutoToStubs(const std::vector<StubCandidate>& stubs, Model& model, Method& build_method) {
  build_method = AutoForStubs(build_method, stubs);
  for (Variant& v : model.variants)
    for (FileItem& f : v.files)
      if (f.method) f.method = AutoForStubs(*f.method, stubs);
}

}  // namespace ferry::builder
