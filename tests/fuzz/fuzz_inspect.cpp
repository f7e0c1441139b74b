// `ferry inspect` over arbitrary installers: the builder's Package reader, then both
// printouts (text and JSON) to a stream that discards them. Refusals are exceptions.
#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <streambuf>
#include <vector>

#include "builder/inspect.h"
#include "builder/package_reader.h"

namespace {

class Discard final : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ferry::builder;
  std::vector<uint8_t> bytes(data, data + size);
  Discard discard;
  std::ostream out(&discard);
  try {
    PackageView package = ParsePackage(bytes, "fuzz.exe");
    PrintInspection(package, false, out);
    PrintInspection(package, true, out);
  } catch (const std::runtime_error&) {
  }
  return 0;
}
