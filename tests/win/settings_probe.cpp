// Calls the stub's own settings code on a real Windows (or Wine) system and prints
// the results, one "name=value" line each, for tests/e2e/test_settings.py.
//
//   settings_probe expand TEXT...              each TEXT expanded (install folder C:\ProbeApp)
//   settings_probe mkdirs PATH                 CreateFolderPath's result
//   settings_probe destinations FOLDER         every destination code, and the folders
//                                              Windows reports through other calls
//   settings_probe default-folder FIELD=TEXT.. DefaultInstallFolder of a VariantTable
//                                              (default, root, key, value, ini, section,
//                                              ikey; before = the folder already current)
//   settings_probe variants                    per-Variant install folders across selections
//   settings_probe find-window CLASS           whether a top-level window of CLASS exists
//   settings_probe load SETUP [/V]             loads SETUP's Package as the stub does and
//                                              prints its SetupHeader and every Variant
#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "format/byte_writer.h"
#include "format/file_table.h"
#include "format/setup_header.h"
#include "format/variant_table.h"
#include "package/package.h"
#include "package/package_state.h"
#include "package/setup_header.h"
#include "package/variants.h"
#include "paths/destination.h"
#include "paths/folders.h"
#include "paths/install_folder.h"
#include "paths/variables.h"
#include "startup/startup.h"

namespace stub = ferry::stub;
namespace vt = ferry::format::variant_table;
namespace ft = ferry::format::file_table;

namespace {

// Each command fills the stub's global state (g_startup, g_current, g_package), calls the stub's
// own functions on it and prints what they return or leave there. A process runs one command, so
// no command has to restore the globals for another. DefaultFolder and Variants need no setup
// file: they describe a Variant with TableFields, where a null text means the field is absent, and
// VariantTable turns that into record bytes. The vectors holding those bytes must stay alive while
// the stub uses the records. Load takes everything from a real Package instead.
struct TableFields {
  const char* default_folder = nullptr;
  uint32_t root = 1;
  const char* key = nullptr;
  const char* value = nullptr;
  const char* ini = nullptr;
  const char* section = nullptr;
  const char* ini_key = nullptr;
};

// Lays out a zeroed fixed part of kMinSize bytes, then appends the texts behind it and patches
// each text's offset into its field. A null text leaves its offset 0, while an empty text is still
// stored and gets an offset.
std::vector<uint8_t> VariantTable(const TableFields& f) {
  ferry::format::ByteWriter w;
  w.Zeros(vt::kMinSize);
  w.PatchU32(vt::kFolderKeyRoot, f.root);
  std::pair<uint32_t, const char*> texts[] = {
      {vt::kDefaultFolder, f.default_folder}, {vt::kFolderKeyPath, f.key},
      {vt::kFolderValueName, f.value},        {vt::kFolderIniFile, f.ini},
      {vt::kFolderIniSection, f.section},     {vt::kFolderIniKey, f.ini_key}};
  for (auto [field, text] : texts) {
    if (text == nullptr) continue;
    // The offset has to be taken before the text is appended: the current size is where the text
    // will start. The first text present therefore starts at kMinSize.
    w.PatchU32(field, uint32_t(w.size()));
    w.CString(text);
  }
  std::vector<uint8_t> bytes = w.Take();
  // Ends the page sequence at its first byte. Left at zero, the bytes would read as a run of pages
  // of kind 0.
  bytes[vt::kPageSequence] = vt::kPageSequenceEnd;
  return bytes;
}

int Expand(int argc, char** argv) {
  // Gives texts that refer to the install folder a known value to expand to.
  std::strcpy(stub::g_current.install_folder, "C:\\ProbeApp");
  for (int i = 2; i < argc; ++i) {
    char out[1024];
    size_t length = stub::ExpandVariables(out, argv[i], sizeof out);
    std::printf("%s=%s\nlength=%u\n", argv[i], out, unsigned(length));
  }
  return 0;
}

// The exit code is 0 whatever happens, so a caller has to read the result line.
int MakeFolders(const char* path) {
  std::printf("result=%d\n", int(stub::CreateFolderPath(path)));
  return 0;
}

// Compares with S_OK instead of using SUCCEEDED, because S_FALSE reports a valid CSIDL whose
// folder does not exist. That case gives an empty string too.
std::string ShellFolder(int csidl) {
  char path[MAX_PATH] = {};
  if (SHGetFolderPathA(nullptr, csidl, nullptr, 0, path) != S_OK) return "";
  return path;
}

int Destinations(const char* install_folder) {
  stub::CopyText(stub::g_current.install_folder, stub::kPath, install_folder);
  for (uint32_t code = 0; code <= 8; ++code) {
    // A new entry for each code, with both items filled in, so that the codes differ in nothing
    // but the destination number.
    ft::FileEntry entry;
    entry.destination = code;
    entry.items[0] = "sub\\probe.dat";
    entry.items[9] = "#Windows#\\Custom";
    char destination[stub::kDestinationPath];
    int status = int(stub::ResolveDestination(entry, destination));
    std::printf("code%u=%s\nstatus%u=%d\n", code, destination, code, status);
  }
  // The buffers start zeroed, so a folder that cannot be read, such as an unset TEMP, prints as an
  // empty value.
  char windows[MAX_PATH] = {}, system[MAX_PATH] = {}, temp[MAX_PATH] = {};
  GetWindowsDirectoryA(windows, MAX_PATH);
  GetSystemDirectoryA(system, MAX_PATH);
  GetEnvironmentVariableA("TEMP", temp, MAX_PATH);
  std::printf("windows=%s\nsystem=%s\nfonts=%s\ndesktop=%s\ncommon_desktop=%s\ntemp=%s\n", windows,
              system, ShellFolder(CSIDL_FONTS).c_str(), ShellFolder(CSIDL_DESKTOPDIRECTORY).c_str(),
              ShellFolder(CSIDL_COMMON_DESKTOPDIRECTORY).c_str(), temp);
  return 0;
}

// Returns the text after "name=", or null when the argument is for another field. With name "key",
// "key=Software" gives "Software" and "key=" gives an empty text, not null; "ikey=x" fails the
// comparison and "keys=x" fails the test for '='. That test reads inside the argument, since it
// runs only after the whole name matched.
const char* Field(const char* arg, const char* name) {
  size_t length = std::strlen(name);
  if (std::strncmp(arg, name, length) == 0 && arg[length] == '=') return arg + length + 1;
  return nullptr;
}

// A field given twice keeps its last value, and an argument that matches no field is ignored.
int DefaultFolder(int argc, char** argv) {
  TableFields f;
  const char* before = "";
  for (int i = 2; i < argc; ++i) {
    const char* a = argv[i];
    if (const char* v = Field(a, "default")) f.default_folder = v;
    // Base 0 accepts decimal and 0x-prefixed hex, so "root=0x10" gives 16. Without this argument
    // the root stays 1.
    if (const char* v = Field(a, "root")) f.root = uint32_t(std::strtoul(v, nullptr, 0));
    if (const char* v = Field(a, "key")) f.key = v;
    if (const char* v = Field(a, "value")) f.value = v;
    if (const char* v = Field(a, "ini")) f.ini = v;
    if (const char* v = Field(a, "section")) f.section = v;
    if (const char* v = Field(a, "ikey")) f.ini_key = v;
    if (const char* v = Field(a, "before")) before = v;
  }
  // The same buffer holds the folder already current and receives the result, so "before" must be
  // in place ahead of the call.
  stub::CopyText(stub::g_current.install_folder, stub::kPath, before);
  std::vector<uint8_t> table = VariantTable(f);
  stub::DefaultInstallFolder(stub::Record{table.data(), uint32_t(table.size())},
                             stub::g_current.install_folder);
  std::printf("folder=%s\n", stub::g_current.install_folder);
  return 0;
}

// Two Variants opened as the loader opens them; Variant 1's folder is changed while
// it is current, then Variant 0 and Variant 1 are selected again.
int Variants() {
  // An all-zero header of the minimum size, enough to run the Variant code without a Package.
  std::vector<uint8_t> header(ferry::format::setup_header::kMinSize, 0);
  stub::g_package.setup_header = stub::Record{header.data(), uint32_t(header.size())};
  bool silent = false;
  if (stub::PrepareSetupHeader(&stub::g_package.setup_header, false, &silent) !=
      stub::RecordStatus::kOk) {
    std::printf("error=setup header\n");
    return 1;
  }
  TableFields first, second;
  first.default_folder = "#Program Files#\\First";
  second.default_folder = "C:\\Second";
  std::vector<uint8_t> tables[] = {VariantTable(first), VariantTable(second)};
  for (int i = 0; i < 2; ++i) {
    stub::RecordStatus status = stub::OpenVariantSlot(&stub::g_package.slots[i],
                                       stub::Record{tables[i].data(), uint32_t(tables[i].size())});
    if (status != stub::RecordStatus::kOk) {
      std::printf("error=slot %d status %d\n", i, int(status));
      return 1;
    }
    // Done for both slots before the first selection, so each already has its default folder when
    // it becomes current.
    stub::ComputeDefaultFolder(&stub::g_package.slots[i]);
  }
  stub::g_package.variant_count = 2;
  stub::SelectVariant(0);
  std::printf("select0=%s\n", stub::g_current.install_folder);
  stub::SelectVariant(1);
  std::printf("select1=%s\n", stub::g_current.install_folder);
  // Stands for a user's edit while Variant 1 is current. Going to Variant 0 and back then shows in
  // back1 whether the edit survived the switch.
  std::strcpy(stub::g_current.install_folder, "C:\\Changed By User");
  stub::SelectVariant(0);
  std::printf("back0=%s\n", stub::g_current.install_folder);
  stub::SelectVariant(1);
  std::printf("back1=%s\n", stub::g_current.install_folder);
  // Frees the folder texts the slots own and resets each slot, so no freed pointer stays in the
  // global. A null folder is fine for free.
  for (auto& slot : stub::g_package.slots) {
    std::free(slot.install_folder);
    slot = stub::VariantSlot{};
  }
  // The record points into the local header vector, which is about to be destroyed.
  stub::g_package.setup_header = stub::Record{};
  return 0;
}

// Selects the Variant first, because the texts, flags, files and messages printed here are those
// of the current one. The Variant stays selected afterwards.
void PrintVariant(int index) {
  stub::SelectVariant(index);
  std::printf("v%d.name=%s\nv%d.product=%s\nv%d.folder=%s\nv%d.flags=0x%x\nv%d.flags2=0x%x\n",
              index, stub::VariantText(vt::kVariantName), index, stub::VariantText(vt::kProductName),
              index, stub::g_current.install_folder, index, stub::VariantU32(vt::kVariantFlags),
              index, stub::VariantU32(vt::kVariantFlags2));
  std::printf("v%d.pages=", index);
  const uint8_t* bytes = stub::g_current.variant_table->bytes;
  // Stops at the end byte 255 or at the size of the field, checking the size first so that a
  // sequence without an end byte is not overrun. Bytes 3, 5, 255 print as "3,5".
  for (uint32_t i = 0; i < vt::kPageSequenceSize && bytes[vt::kPageSequence + i] != 255; ++i) {
    std::printf("%s%u", i ? "," : "", bytes[vt::kPageSequence + i]);
  }
  std::printf("\nv%d.files=%u\n", index, stub::g_current.file_entry_count);
  const std::pair<int, int> ids[] = {{0, 0}, {2, 3}, {4, 3}, {7, 0}, {7, 31}, {7, 35}, {7, 36},
                                     {8, 1}, {9, 0}, {13, 0}};
  for (auto [group, text] : ids) {
    std::printf("v%d.msg%d.%d=%s\n", index, group, text, stub::MessageText(group, text));
  }
}

int Load(int argc, char** argv) {
  stub::CopyText(stub::g_startup.switches.source_path, stub::kPath, argv[2]);
  // Only an exact, upper-case "/V" right after the setup path counts.
  stub::g_startup.switches.show_wizard = argc > 3 && std::strcmp(argv[3], "/V") == 0;
  bool loaded = stub::LoadPackage();
  // Tests the package's own loaded flag, not LoadPackage's result, and runs before PrintVariant
  // prints the folders.
  if (stub::g_package.loaded) stub::ComputeDefaultFolders();
  std::printf("loaded=%d\n", loaded ? 1 : 0);
  // A failed load still exits with 0; "loaded=0" is what tells the caller.
  if (!loaded) return 0;
  namespace sh = ferry::format::setup_header;
  std::printf("silent=%d\nflags=0x%x\nframe=%ux%u\noptions=0x%x\nbutton_bar=%u controls\n",
              stub::g_package.silent_mode ? 1 : 0, stub::SetupU32(sh::kFlags),
              stub::SetupU32(sh::kFrameWidth), stub::SetupU32(sh::kFrameHeight),
              stub::SetupU32(sh::kOptions), stub::SetupU32(sh::kButtonBarControlCount));
  // The name starts 28 bytes into the font field. The precision in "%.32s" limits the read to 32
  // characters, even if no terminator follows.
  const char* font = reinterpret_cast<const char*>(stub::SetupRecordBytes() + sh::kFont + 28);
  std::printf("font=%.32s\n", font);
  std::printf("installed_key=0x%x %s\nrequired_file=%s\ndownload=%s\nlayouts=", 
              stub::SetupU32(sh::kInstalledKeyRoot), stub::SetupText(sh::kInstalledKeyPath),
              stub::SetupText(sh::kRequiredFile) ? stub::SetupText(sh::kRequiredFile) : "(none)",
              stub::SetupText(sh::kDownloadLocation) ? stub::SetupText(sh::kDownloadLocation) : "(none)");
  // Each kind found is followed by a comma, so the list ends in one: "1,3,".
  for (uint32_t kind = 0; kind < sh::kPageKindCount; ++kind) {
    if (stub::PageLayoutOfKind(kind) != nullptr) std::printf("%u,", kind);
  }
  // The current index is printed before the loop, since PrintVariant changes the selection.
  std::printf("\nvariants=%d\ncurrent=%d\n", stub::g_package.variant_count, stub::g_current.index);
  for (int i = 0; i < stub::g_package.variant_count; ++i) PrintVariant(i);
  stub::FreePackage();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Names this program as the setup source for every command; Load replaces it with its own
  // argument.
  GetModuleFileNameA(nullptr, stub::g_startup.switches.source_path, MAX_PATH);
  if (argc < 2) return 2;
  std::string command = argv[1];
  if (command == "expand") return Expand(argc, argv);
  if (command == "mkdirs" && argc == 3) return MakeFolders(argv[2]);
  if (command == "destinations" && argc == 3) return Destinations(argv[2]);
  if (command == "default-folder") return DefaultFolder(argc, argv);
  if (command == "variants") return Variants();
  if (command == "load" && argc >= 3) return Load(argc, argv);
  if (command == "find-window" && argc == 3) {
    // A null title matches any window title, so the class alone decides.
    std::printf("found=%d\n", FindWindowA(argv[2], nullptr) != nullptr ? 1 : 0);
    return 0;
  }
  return 2;
}
