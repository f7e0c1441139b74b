/*
 * Compares the machine of each packaged image with the one its destination calls for and folds the
 * mismatches into a single warning text. The folder decides first: an image bound for a 32-bit
 * folder is measured against x86, the others against the Package's architecture. NamedFolder
 * yields the folder text that this test reads.
 */
#include "builder/architecture_check.h"

#include <set>

#include "builder/windows_names.h"
#include "format/file_table.h"

namespace ferry::builder {
namespace {

constexpr size_t kNamesListed = 10;

// What `image` is built for, when it is not what a program of `expected` is: "x64",
// "Arm64", "32-bit x86"; "" when it fits (or its machine is none of these).
std::string Misfit(Architecture expected, const PeMachine& image) {
  // An any_cpu image carries the i386 machine value but is not counted as 32-bit, so it fits every
  // architecture.
  bool x86 = image.machine == kMachineI386 && !image.any_cpu;
  bool x64 = image.machine == kMachineAmd64, arm64 = image.machine == kMachineArm64;
  switch (expected) {
    case Architecture::kX86: return x64 ? "x64" : arm64 ? "Arm64" : "";
    case Architecture::kX64:
    case Architecture::kX64Only: return x86 ? "32-bit x86" : arm64 ? "Arm64" : "";
    case Architecture::kArm64: return x86 ? "32-bit x86" : x64 ? "x64" : "";
  }
  return "";
}

std::string Advice(Architecture architecture) {
  if (!Is64Bit(architecture))
    return "the Package installs them where 64-bit Windows keeps 32-bit programs, and 32-bit "
           "Windows cannot run them: set [product] architecture (or ferry build "
           "--architecture) to the product's";
  return "the Package installs them where 64-bit Windows keeps 64-bit programs: install 32-bit "
         "programs below #Program Files (x86)# or #CommonFiles (x86)#, or set [product] "
         "architecture to the product's";
}

// True when `folder` lies below one of the folders 64-bit Windows keeps 32-bit programs
// in.
bool IsThirtyTwoBitFolder(const std::string& folder) {
  // The prefixes below are in lower case, so the test relies on FoldedName giving lower case.
  // Matching at position 0 ignores the same text further along a path.
  std::string folded = FoldedName(folder);
  return folded.rfind("#program files (x86)#", 0) == 0 ||
         folded.rfind("#commonfiles (x86)#", 0) == 0;
}

}  // namespace

std::string NamedFolder(const Variant& v, const FileItem& f) {
  namespace ft = format::file_table;
  if (f.destination == ft::kDestInstallFolder || f.destination == ft::kDestInstallFolderBase)
    return v.default_folder;
  return f.destination == ft::kDestCustom ? f.custom_folder : "";
}

std::optional<std::string> ArchitectureWarning(Architecture architecture,
                                               const std::vector<PackagedImage>& images) {
  std::vector<std::string> listed;
  std::set<std::string> seen;  // a file several variants install is named once
  for (const PackagedImage& p : images) {
    bool thirty_two_bit_folder = IsThirtyTwoBitFolder(p.folder);
    // In an x64 Package, an x64 image below #Program Files (x86)# is checked as x86 and listed as
    // "x64 in a 32-bit folder".
    std::string misfit = Misfit(thirty_two_bit_folder ? Architecture::kX86 : architecture, p.image);
    // The misfit test comes before the insert, so a copy that fits does not use up the name and
    // hide a later copy that does not.
    if (misfit.empty() || !seen.insert(FoldedName(p.name)).second) continue;
    if (thirty_two_bit_folder) misfit += " in a 32-bit folder";
    listed.push_back("'" + p.name + "' (" + misfit + ")");
  }
  if (listed.empty()) return std::nullopt;
  std::string names;
  // With 12 misfits the first ten are named, followed by " and 2 more"; the count in front still
  // says 12.
  for (size_t i = 0; i < listed.size() && i < kNamesListed; ++i)
    names += (i ? ", " : "") + listed[i];
  if (listed.size() > kNamesListed)
    names += " and " + std::to_string(listed.size() - kNamesListed) + " more";
  std::string count =
      listed.size() == 1 ? "1 program does" : std::to_string(listed.size()) + " programs do";
  return count + " not match the Package's architecture (" +
         std::string(ArchitectureName(architecture)) + "): " + names + "; " + Advice(architecture);
}

}  // namespace ferry::builder
