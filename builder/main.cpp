// ferry: builds installers from a manifest or a folder, and reads them back.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "builder/architecture.h"
#include "builder/dir_source.h"
#include "builder/extract.h"
#include "builder/host.h"
#include "builder/inspect.h"
#include "builder/io.h"
#include "builder/manifest.h"
#include "builder/manifest_paths.h"
#include "builder/model_check.h"
#include "builder/package_reader.h"
#include "builder/package_writer.h"
#include "builder/patch_encoder.h"
#include "builder/scope.h"
#include "builder/sign.h"
#include "builder/starter.h"
#include "builder/stub_choice.h"
#include "builder/summary.h"
#include "builder/version.h"
#include "format/setup_header.h"

namespace fs = std::filesystem;
using namespace ferry::builder;

namespace {

// Turns the command line into one of five commands, and each command into calls on the builder's
// library. main takes the first argument as the command and hands the same Args, now standing
// behind that word, to New, Build, Inspect, Extract or Diff, which read the rest in one loop,
// check the combination afterwards and only then do their work. Failures travel as exceptions up
// to main, which prints them and picks the exit code. Requested help, the version and an
// inspection go to stdout; summaries, warnings and errors go to stderr, so the output of inspect
// can be piped.
const char kMainHelp[] = R"(ferry - builds self-extracting Windows installers and reads them back

Usage:
  ferry new NAME [--dir FOLDER]                    a starter manifest for product NAME
  ferry build MANIFEST -o setup.exe [options]      installer from a TOML manifest
  ferry build --dir DIR --name NAME -o setup.exe   installer of every file below DIR
  ferry inspect setup.exe [--json]                 what an installer holds
  ferry extract setup.exe DIR [--variant N]        decode a variant's files into DIR
  ferry diff OLD NEW -o PATCH                      the patch data a Package would store
  ferry --version

Run `ferry COMMAND --help` for the options of a command.

Examples:
  ferry new Quillmere && ferry build Quillmere/ferry.toml -o quillmere-setup.exe
  ferry build examples/hello/ferry.toml -o hello-setup.exe
  ferry build --dir dist --name "Quillmere" --silent -o quillmere-setup.exe
  ferry inspect hello-setup.exe --json
  ferry extract hello-setup.exe out/
)";

// The defaults promised in this text are decided in Build, FindStubs and FindUninstaller, so a
// change there needs one here as well. The solid default, for example, is the value_or chain that
// sets options.solid, and the search order for stubs is the folder list in FindStubs.
const char kBuildHelp[] = R"(ferry build - writes an installer: the stub with a Package appended

Usage:
  ferry build MANIFEST -o OUTPUT [options]
  ferry build --dir DIR --name NAME -o OUTPUT [options]

Options:
  -o, --output PATH      the installer to write (required). With a volume size the
                         payload continues in PATH's name with .D01, .D02, ... instead
                         of its extension
  --dir DIR              no manifest: one variant with every file below DIR (with its
                         subfolders), installed below "#Program Files#\NAME"
                         ("#User Programs#\NAME" with --scope user)
  --name NAME            the product name for --dir (required with --dir)
  --silent               install without wizard pages (sets the Silent flag, with
                         --dir or a manifest; the installer's /V switch shows the
                         wizard anyway)
  --scope S              machine, user or ask: for all users (the default; the
                         installer asks for administrator rights), for the current
                         user alone (no rights, the user's own folders and HKCU), or
                         the user's choice before the first page. Overrides the
                         manifest's [product] scope
  --architecture A       x86 (the default), x64, x64-only or arm64: what the product's
                         programs are built for. A 64-bit product installs into the
                         64-bit Program Files and registry view, and only on a system
                         that runs it (x64 also on Arm64 Windows 11, x64-only not).
                         Overrides the manifest's [product] architecture
  --method M             zlib, bzip2, lzma or auto (default auto: the smallest of the
                         three for each item; of zlib and bzip2 when no stub at hand
                         decodes lzma). Overrides the manifest's [package]
                         method; a file's own method wins over both. An item that the
                         method would not make smaller is stored as it is
  --solid, --no-solid    compress the files together in solid blocks of up to 64 MiB
                         (one stored item each, per variant, in file order), or each
                         on its own. Default: the manifest's [package] solid, else
                         solid with lzma only. Patches, their bases, downloaded parts,
                         the uninstaller and incompressible files stay single items
  --volume-size BYTES    at most BYTES payload bytes in the installer and in each
                         volume file; overrides the manifest's [package] volume-size
  -j, --jobs N           compress on N threads (default: one per core); the output is
                         the same whatever N is
  --stub PATH            the installer program to put in front, which must decode the
                         Package's methods (default: $FERRY_STUB, else the smallest of
                         ferry-stub.exe (zlib, bzip2), ferry-stub-lzma.exe (lzma) and
                         ferry-stub-all.exe that decodes them, from beside ferry, else
                         ../share/ferry/ from ferry's folder (as installed), else
                         ../win32/ (the build tree))
  --uninstaller PATH     Ferry's uninstaller, given to every variant that names no
                         image of its own (default: $FERRY_UNINSTALLER, else
                         ferry-uninstall.exe found like the stub)
  --sign-command CMD     sign the written installer: runs CMD with the installer's
                         path appended, through the shell (for example a script that
                         calls osslsigncode, or signtool through Wine), then checks that
                         the signed file still holds its Package whole. Volume files
                         are data and stay unsigned
  -q, --quiet            print nothing but errors
  -v, --verbose          after the summary, one line per entry: its variant, how it
                         is stored (zlib, bzip2, lzma, copy, stored, patch, shared,
                         download, patch (part): a patch in a downloaded part, block N:
                         in solid block N, folder, source-copy, external), its size,
                         the bytes it adds, its name; then one line per solid block,
                         and the stub chosen with its decoders

The manifest's keys are described in docs/manifest.md.

Examples:
  ferry build examples/hello/ferry.toml -o build/hello-setup.exe
  ferry build app.toml -o setup.exe --method bzip2 --volume-size 1457664
  ferry build app.toml -o setup.exe --method lzma
  ferry build --dir dist --name "App" --scope user -o app-user-setup.exe
  ferry build --dir dist-x64 --name "App" --architecture x64 -o app-x64-setup.exe
  ferry build --dir /opt/app --name "App" --silent -o app-setup.exe --stub my-stub.exe
)";

const char kInspectHelp[] = R"(ferry inspect - shows what an installer holds

Usage:
  ferry inspect INSTALLER [--json]

Prints the decoders the installer program names (its FERRY-DECODERS text), every
record (type, file offset, flags, size, decoded size, method), the SetupHeader's
fields with its flags by name and its page layouts, each variant (names, flags,
folders, page sequence, message groups), every FileTable entry (name, destination,
flags and systems by name, payload offset, stored and file size, checksum, method:
zlib, bzip2, lzma, copy or stored for data kept as it is, patch, or block with the
entry's block and its offset in it) and the variant's solid blocks (payload offset,
stored and decoded size, first entry, number of entries, method).

Options:
  --json     the same as one JSON document

Examples:
  ferry inspect setup.exe
  ferry inspect setup.exe --json | python3 -m json.tool
)";

// The default of 0 is the initial value of variant in Extract.
const char kExtractHelp[] = R"(ferry extract - decodes the files of a variant into a folder

Usage:
  ferry extract INSTALLER DIR [--variant N]

Decodes every file of variant N (default 0) into DIR with its subfolders, reading the
payload on into the volume files beside the installer, and checks each file's size and
checksum against its FileTable entry. Patch entries are rebuilt from their base (another
variant's file) with the installer's own patch decoder. Folder entries become folders;
source copies, external files and patches whose base is read from the source folder
at install time are skipped. Files for the install
folder keep their relative names; files for other destinations go to
DIR/_<destination>/ (for example DIR/_system/x.dll). A name that would leave DIR
(absolute, a drive, or "..") is refused.

Options:
  --variant N    the variant to extract (0 is the first)

Examples:
  ferry extract setup.exe out
  ferry extract setup.exe out-pro --variant 1
)";

// A cursor over the arguments. main and the command it calls share one object by reference, so
// whatever main has taken is gone for the command and no index has to be passed along.
struct Args {
  std::vector<std::string> list;
  size_t at = 0;
  bool More() const { return at < list.size(); }
  // Does not check the end: callers test More first. The result refers into list, and the loops
  // copy it into a string of their own before they take an option's value.
  const std::string& Next() { return list[at++]; }
  // Takes the next argument whatever it looks like, so a value may begin with a dash. The option's
  // name is passed in only for the error: "-o" as the last argument gives "-o needs a value".
  std::string Value(const std::string& option) {
    if (!More()) throw std::runtime_error(option + " needs a value");
    return Next();
  }
};

// Reads a whole decimal number or throws; "12k" is refused because strtoull stops at the k and end
// does not reach the terminator.
uint64_t Number(const std::string& option, const std::string& text) {
  char* end = nullptr;
  // strtoull sets errno on overflow but does not clear it on success, so an earlier failure
  // elsewhere would otherwise count against a good number.
  errno = 0;
  unsigned long long v = std::strtoull(text.c_str(), &end, 10);
  // Each test catches what strtoull lets through. An empty text gives 0 with end at the
  // terminator, 18446744073709551616 is one too large and sets errno, and "-1" would wrap round to
  // the largest 64-bit value without an error.
  if (text.empty() || *end != '\0' || errno != 0 || text[0] == '-')
    throw std::runtime_error(option + ": '" + text + "' is not a number");
  return v;
}

// Turns an unknown name into an error that quotes it, so Build can assign the result directly for
// both spellings, "--scope user" and "--scope=user".
Scope ScopeOption(const std::string& text) {
  auto scope = ParseScope(text);
  if (!scope)
    throw std::runtime_error("--scope: expected machine, user or ask, not '" + text + "'");
  return *scope;
}

// The accepted names in the message come from ArchitectureNameList rather than from a copy kept
// here.
Architecture ArchitectureOption(const std::string& text) {
  auto architecture = ParseArchitecture(text);
  if (!architecture)
    throw std::runtime_error("--architecture: expected " + ArchitectureNameList() + ", not '" +
                             text + "'");
  return *architecture;
}

// Called twice by Build, for the model's warnings before the build and for the result's warnings
// after it; with --quiet neither call is made.
void PrintWarnings(const std::vector<std::string>& warnings) {
  for (const std::string& w : warnings) std::cerr << "ferry: warning: " << w << "\n";
}

// Reads a stub and learns which decoders it has. The candidate starts with 0 decoders and gets its
// real value once CheckStub has let the bytes pass.
StubCandidate LoadStub(const fs::path& path) {
  StubCandidate c{path, ReadWholeFile(path), 0};
  try {
    // CheckStub comes first, so a file it rejects by throwing is never asked for its decoders.
    CheckStub(c.bytes);
    c.decoders = StubDecoders(c.bytes);
  } catch (const std::exception& e) {
    // The two calls above see only bytes and not where they came from, so the path is put in front
    // here. Reading the file lies outside the try and keeps its own message.
    throw std::runtime_error(path.string() + ": " + e.what());
  }
  return c;
}

// The stubs to choose from: the one --stub or FERRY_STUB names, else every stub of
// kStubNames found in the first folder that holds any: beside ferry, in
// ../share/ferry/ (as installed), or in ../win32/ (the build tree).
std::vector<StubCandidate> FindStubs(const std::optional<std::string>& option) {
  // A named stub is the whole list: the folders are not searched, and a file that fails CheckStub
  // ends the command instead of falling back to another one.
  if (option) return {LoadStub(PathFromUtf8(*option))};
  // A variable that is set but empty counts as not set. Build repeats this condition for
  // named_stub, and the two must stay alike.
  if (const char* env = std::getenv("FERRY_STUB"); env && *env) return {LoadStub(env)};
  fs::path here = ExecutableFolder();
  // The order is the priority, and stubs from different folders are never mixed. If ferry-stub.exe
  // alone lies beside ferry, a ferry-stub-lzma.exe in ../share/ferry/ is not a candidate.
  for (fs::path folder : {here, here / ".." / "share" / "ferry", here / ".." / "win32"}) {
    std::vector<StubCandidate> found;
    for (const char* name : kStubNames)
      if (fs::is_regular_file(folder / name)) found.push_back(LoadStub((folder / name).lexically_normal()));
    // Tested after all the names, so every stub of this folder is in the list before the search
    // stops.
    if (!found.empty()) return found;
  }
  throw std::runtime_error(
      "no stub: give --stub PATH or FERRY_STUB, or build it (make win32) so that "
      "ferry-stub.exe lies beside ferry, in ../share/ferry/ (as cmake --install puts it) or in ../win32/");
}

// Ferry's uninstaller: --uninstaller, $FERRY_UNINSTALLER, beside ferry, or in the build
// tree's win32 folder. Empty when none is found; only variants that use it need it.
std::vector<uint8_t> FindUninstaller(const std::optional<std::string>& option) {
  // The same order of precedence as for the stub, but one file is enough, so the first hit is
  // returned at once.
  if (option) return ReadWholeFile(PathFromUtf8(*option));
  if (const char* env = std::getenv("FERRY_UNINSTALLER"); env && *env) return ReadWholeFile(env);
  fs::path here = ExecutableFolder();
  for (fs::path candidate : {here / "ferry-uninstall.exe", here / ".." / "share" / "ferry" / "ferry-uninstall.exe",
                             here / ".." / "win32" / "ferry-uninstall.exe"})
    if (fs::is_regular_file(candidate)) return ReadWholeFile(candidate);
  // Not an error here, unlike a missing stub: a product whose variants need no uninstaller can
  // still be built.
  return {};
}

// Runs in four stages: parse the options, build a finished Model from the manifest or the folder,
// settle the BuildOptions from command line, model and defaults in that order, then build, write
// and sign. Every check of the command line comes before the first file is read.
int Build(Args& args) {
  // Optionals keep "not given" apart from a given value, which the checks and the precedence rules
  // below depend on.
  std::optional<std::string> manifest, dir, name, output, stub, method, uninstaller;
  std::optional<uint64_t> volume_size;
  std::optional<std::string> sign_command;
  std::optional<Scope> scope;
  std::optional<Architecture> architecture;
  bool silent = false, quiet = false, verbose = false;
  // Three states: --no-solid stores false, which must override a manifest that asks for solid,
  // while an empty value lets the manifest decide.
  std::optional<bool> solid;
  auto started = std::chrono::steady_clock::now();
  // 0 stands for no -j option; the choice of a thread count is then left to the build.
  unsigned jobs = 0;
  // The order of the tests matters: the catch for a leading dash has to follow all known options,
  // and what is left is the manifest. The joined forms cut off their prefix by length, so "-j8"
  // hands "8" to Number and "--scope=user" drops 8 characters to leave "user". When an option is
  // repeated, the last one counts.
  while (args.More()) {
    std::string a = args.Next();
    // Help ends the command at once, so it works without -o or a manifest; only a fault in an
    // argument before it is reported first.
    if (a == "--help" || a == "-h") { std::cout << kBuildHelp; return 0; }
    else if (a == "-o" || a == "--output") output = args.Value(a);
    else if (a == "--dir") dir = args.Value(a);
    else if (a == "--name") name = args.Value(a);
    else if (a == "--silent") silent = true;
    else if (a == "--stub") stub = args.Value(a);
    else if (a == "--uninstaller") uninstaller = args.Value(a);
    else if (a == "--method") method = args.Value(a);
    else if (a == "--solid") solid = true;
    else if (a == "--no-solid") solid = false;
    else if (a == "-j" || a == "--jobs") jobs = unsigned(Number(a, args.Value(a)));
    else if (a.rfind("-j", 0) == 0 && a.size() > 2) jobs = unsigned(Number("-j", a.substr(2)));
    else if (a.rfind("--jobs=", 0) == 0) jobs = unsigned(Number("--jobs", a.substr(7)));
    else if (a == "--volume-size") volume_size = Number(a, args.Value(a));
    else if (a == "--sign-command") sign_command = args.Value(a);
    else if (a == "--scope") scope = ScopeOption(args.Value(a));
    else if (a.rfind("--scope=", 0) == 0) scope = ScopeOption(a.substr(8));
    else if (a == "--architecture") architecture = ArchitectureOption(args.Value(a));
    else if (a.rfind("--architecture=", 0) == 0) architecture = ArchitectureOption(a.substr(15));
    else if (a == "-q" || a == "--quiet") quiet = true;
    else if (a == "-v" || a == "--verbose") verbose = true;
    else if (!a.empty() && a[0] == '-') throw std::runtime_error("build: unknown option " + a);
    else if (!manifest) manifest = a;
    else throw std::runtime_error("build: more than one manifest (" + *manifest + ", " + a + ")");
  }
  // These checks wait for the end of the loop because options may come in any order: --name before
  // --dir is fine.
  if (!output) throw std::runtime_error("build: -o OUTPUT is required");
  if (manifest && dir) throw std::runtime_error("build: give a manifest or --dir, not both");
  if (!manifest && !dir) throw std::runtime_error("build: give a manifest or --dir DIR (see ferry build --help)");
  if (dir && !name) throw std::runtime_error("build: --dir needs --name NAME");
  if (!dir && name) throw std::runtime_error("build: --name goes with --dir");
  if (quiet && verbose) throw std::runtime_error("build: --quiet or --verbose, not both");

  Model model;
  if (manifest) {
    // ReadManifest returns a model that has already been through FinishModel, with scope and
    // architecture overridden on the way. It gets the optionals themselves, since an absent one
    // must leave the manifest's value alone.
    model = ReadManifest(PathFromUtf8(*manifest), scope, architecture);
  } else {
    model = ModelFromDirectory(PathFromUtf8(*dir), *name, silent, scope.value_or(Scope::kMachine));
    // Set before FinishModel, so that the model is finished with its final architecture, as
    // ParseManifest does it for a manifest.
    model.architecture = architecture.value_or(Architecture::kX86);
    FinishModel(model);
  }
  if (!quiet) PrintWarnings(model.warnings);
  // From here on the overrides hold for both kinds of source. An absent option leaves the model's
  // value in place.
  if (volume_size) model.volume_size = *volume_size;
  // Adds the one flag and keeps the others. The option can therefore switch silence on, but its
  // absence does not switch off what a manifest has set.
  if (silent) model.setup.flags |= ferry::format::setup_header::kSilent;

  BuildOptions options;
  // The manifest's method or auto, as the starting point; a --method option replaces it just
  // below.
  options.method = model.default_method.value_or(Method::kAuto);
  if (method) {
    auto m = ParseMethod(*method);
    if (!m) throw std::runtime_error("--method: expected zlib, bzip2, lzma or auto, not '" + *method + "'");
    options.method = *m;
  }
  // Must follow the final choice of method, because the last fallback looks at it. With --method
  // lzma and no word on solid the result is true; with auto it is false, even if LZMA may later
  // win for single items.
  options.solid = solid.value_or(model.solid.value_or(options.method == Method::kLzma));
  options.lzma_dictionary = model.lzma_dictionary;
  options.threads = jobs;
  options.progress = !quiet;
  // Tells BuildWithStubs whether the user picked the stub or the list came from the search. The
  // test on the variable is the one in FindStubs, so an empty FERRY_STUB counts as a search.
  bool named_stub = stub || (std::getenv("FERRY_STUB") && *std::getenv("FERRY_STUB"));
  // Both searches run before BuildWithStubs, so a missing or rejected stub is reported before the
  // build starts.
  std::vector<StubCandidate> stubs = FindStubs(stub);
  options.uninstaller = FindUninstaller(uninstaller);
  StubbedBuild build = BuildWithStubs(model, options, stubs, named_stub);
  // Refers into build, which has to stay alive until the summary is printed.
  const BuildResult& result = build.result;
  if (!quiet) PrintWarnings(result.warnings);
  fs::path output_path = PathFromUtf8(*output);
  WriteBuild(result, output_path);
  // Needs the finished file on disk, since the command works on its path. The time is taken
  // afterwards and so includes the signing.
  if (sign_command) SignInstaller(*sign_command, output_path);
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
  if (!quiet) std::cerr << BuildSummary(result, output_path, took.count(), verbose);
  // Needs no test for quiet, as the two options together were refused above.
  if (verbose) std::cerr << "  stub: " << build.stub << "\n";
  return 0;
}

// Reads the whole package before anything is printed, so an installer that cannot be read leaves
// stdout empty and a reader of the JSON gets no half document.
int Inspect(Args& args) {
  std::optional<std::string> file;
  bool json = false;
  while (args.More()) {
    std::string a = args.Next();
    if (a == "--help" || a == "-h") { std::cout << kInspectHelp; return 0; }
    else if (a == "--json") json = true;
    else if (!a.empty() && a[0] == '-') throw std::runtime_error("inspect: unknown option " + a);
    else if (!file) file = a;
    else throw std::runtime_error("inspect: one installer at a time");
  }
  if (!file) throw std::runtime_error("inspect: which installer? (see ferry inspect --help)");
  PrintInspection(ReadPackage(PathFromUtf8(*file)), json, std::cout);
  return 0;
}

// Collects the two paths by position and checks their number after the loop, so --variant may
// stand before, between or after them.
int Extract(Args& args) {
  std::vector<std::string> positional;
  size_t variant = 0;
  while (args.More()) {
    std::string a = args.Next();
    if (a == "--help" || a == "-h") { std::cout << kExtractHelp; return 0; }
    else if (a == "--variant") variant = size_t(Number(a, args.Value(a)));
    else if (!a.empty() && a[0] == '-') throw std::runtime_error("extract: unknown option " + a);
    else positional.push_back(a);
  }
  if (positional.size() != 2) throw std::runtime_error("extract: give INSTALLER and DIR (see ferry extract --help)");
  PackageView package = ReadPackage(PathFromUtf8(positional[0]));
  ExtractSummary s = ExtractVariant(package, variant, PathFromUtf8(positional[1]));
  // The summary goes out in pieces: the note on skipped entries is added only when there are some,
  // and the line break comes last either way.
  std::cerr << "ferry: extracted " << s.files << " files (" << s.bytes << " bytes) and " << s.folders
            << " folders into " << positional[1];
  if (s.skipped) std::cerr << "; " << s.skipped << " entries have no data in the payload";
  std::cerr << "\n";
  return 0;
}

// A raw string, so the backslash and the quote in the list of forbidden characters stand as they
// are. A closing parenthesis directly before a double quote would end the text early.
const char kNewHelp[] = R"(ferry new - starts a manifest for a product

Usage:
  ferry new NAME [--dir FOLDER]

Writes FOLDER/ferry.toml, a manifest for product NAME with its main keys explained in
comments, and FOLDER/files/readme.txt: the manifest installs every file below
FOLDER/files, so it builds as it is. FOLDER is NAME in the current folder unless given;
it may exist, but must not hold a ferry.toml. NAME is one folder name Windows accepts
(no \ / : * ? " < > | or #), at most 64 characters.

Options:
  --dir FOLDER   where to write (default: NAME)

Examples:
  ferry new Quillmere
  ferry build Quillmere/ferry.toml -o quillmere-setup.exe
  ferry new "Quillmere Viewer" --dir installers/viewer
)";

// Checks the name, has the starter files written and then prints the build command that fits the
// chosen folder.
int New(Args& args) {
  std::optional<std::string> name, dir;
  while (args.More()) {
    std::string a = args.Next();
    if (a == "--help" || a == "-h") { std::cout << kNewHelp; return 0; }
    else if (a == "--dir") dir = args.Value(a);
    else if (!a.empty() && a[0] == '-') throw std::runtime_error("new: unknown option " + a);
    else if (!name) name = a;
    else throw std::runtime_error("new: one product name (in quotes when it has blanks)");
  }
  if (!name) throw std::runtime_error("new: give the product's NAME (see ferry new --help)");
  // An empty text means the name is good. The check also applies with --dir, where NAME is not the
  // folder, because WriteStarter still gets it as the product's name.
  if (std::string problem = ProductNameProblem(*name); !problem.empty()) throw std::runtime_error("new: " + problem);
  fs::path folder = PathFromUtf8(dir ? *dir : *name);
  for (const fs::path& written : WriteStarter(folder, *name)) std::cerr << "ferry: wrote " << written.string() << "\n";
  std::string manifest = (folder / "ferry.toml").string();
  // For the printed command alone: "Quillmere Viewer/ferry.toml" would otherwise reach the shell
  // as two arguments when the line is copied.
  if (manifest.find(' ') != std::string::npos) manifest = "\"" + manifest + "\"";
  std::cerr << "ferry: next: put the product's files in " << (folder / "files").string() << ", then run\n"
            << "  ferry build " << manifest << " -o setup.exe\n";
  return 0;
}

const char kDiffHelp[] = R"(ferry diff - writes the patch that turns one file into another

Usage:
  ferry diff OLD NEW -o PATCH [--method M]

Writes the patch data that a Package stores for a file kept as a patch (command block
and data block, each compressed or raw, whichever is smaller; compressed with what a
build of method M may use: zlib and bzip2 for either, LZMA for lzma, all three for auto,
the default), then applies it to OLD
with the installer's own decoder and checks that it gives NEW. For measuring patches
against other delta tools; installers get their patches from `patch-from` and
`patch-base` in the manifest.
)";

// Holds both files and the patch in memory, which lets it compare the rebuilt file with NEW byte
// for byte.
int Diff(Args& args) {
  std::vector<std::string> positional;
  std::optional<std::string> output;
  Method method = Method::kAuto;
  while (args.More()) {
    std::string a = args.Next();
    if (a == "--help" || a == "-h") { std::cout << kDiffHelp; return 0; }
    else if (a == "-o") output = args.Value(a);
    else if (a == "--method") {
      // Kept in a variable because the error message quotes the name after the parse has failed.
      std::string name = args.Value(a);
      auto m = ParseMethod(name);
      if (!m) throw std::runtime_error("--method: expected zlib, bzip2, lzma or auto, not '" + name + "'");
      method = *m;
    }
    else if (!a.empty() && a[0] == '-') throw std::runtime_error("diff: unknown option " + a);
    else positional.push_back(a);
  }
  if (positional.size() != 2 || !output) throw std::runtime_error("diff: give OLD, NEW and -o PATCH (see ferry diff --help)");
  std::vector<uint8_t> old_file = ReadWholeFile(PathFromUtf8(positional[0]));
  std::vector<uint8_t> new_file = ReadWholeFile(PathFromUtf8(positional[1]));
  std::vector<uint8_t> patch = EncodePatch(old_file, new_file, method);
  // Stands before the write, so a patch that does not give NEW back never reaches the output path.
  // It throws logic_error because the fault would lie in the encoder or decoder and not in the
  // user's input; main reports it like the rest, with exit code 1.
  if (ApplyPatchData(patch, old_file, new_file.size()) != new_file)
    throw std::logic_error("diff: the patch does not rebuild NEW");
  WriteWholeFile(PathFromUtf8(*output), patch);
  std::cerr << "ferry: wrote " << *output << " (" << patch.size() << " bytes for " << new_file.size()
            << ")\n";
  return 0;
}

}  // namespace

// Exit codes: 0 for success and for requested help, 1 for anything thrown, which includes a wrong
// option of a command, and 2 when the command itself is absent or unknown.
int main(int argc, char** argv) {
  Args args{CommandLineArguments(argc, argv)};
  try {
    if (!args.More()) {
      // Help nobody asked for goes to stderr with code 2, so a script that forgot its arguments
      // does not take it for output.
      std::cerr << kMainHelp;
      return 2;
    }
    // A copy of the word; args now stands at the command's own first argument.
    std::string command = args.Next();
    if (command == "--help" || command == "-h" || command == "help") { std::cout << kMainHelp; return 0; }
    if (command == "--version" || command == "version") {
      std::cout << "ferry " << Version() << "\n";
      return 0;
    }
    if (command == "new") return New(args);
    if (command == "build") return Build(args);
    if (command == "inspect") return Inspect(args);
    if (command == "extract") return Extract(args);
    if (command == "diff") return Diff(args);
    std::cerr << "ferry: unknown command '" << command << "'\n\n" << kMainHelp;
    return 2;
  } catch (const std::exception& e) {
    // The builder reports every error by throwing; a manifest's fault names its file,
    // line and key in what().
    std::cerr << "ferry: " << e.what() << "\n";
    return 1;
  }
}
