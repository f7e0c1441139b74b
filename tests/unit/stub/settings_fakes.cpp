#include "settings_fakes.h"

#include <algorithm>
#include <cstring>

#include "common/text.h"
#include "package/package_state.h"
#include "package/variants.h"

namespace ferry::stub {

// Natively the platform services are the fakes: nothing real stands behind them.
VariableProvider& PlatformVariableProvider() {
  static testing::FakeVariables fallback;
  return fallback;
}

SystemAccess& PlatformSystemAccess() {
  static testing::FakeSystem fallback;
  return fallback;
}

int PlatformMessageBox(void* owner, const char* text, const char* caption, unsigned style) {
  testing::FakeMessageBoxes& boxes = testing::MessageBoxes();
  // The texts are copied into the record, so a test can read them after the caller's buffers have
  // changed.
  boxes.calls.push_back({owner, text, caption, style});
  return boxes.answer;
}

namespace testing {
namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

std::string WithoutTrailingBackslash(std::string path) {
  // The length check keeps the backslash of a root: "C:\\" stays as it is, "C:\\Old\\" becomes
  // "C:\\Old".
  if (path.size() > 3 && path.back() == '\\') path.pop_back();
  return path;
}

}  // namespace

bool FakeVariables::Put(const std::string& value, char* out, size_t capacity) {
  CopyText(out, capacity, value.c_str());
  return true;
}

bool FakeVariables::InstallFolder(char* out, size_t capacity) {
  // The flag alone decides; `install` is ignored while it is set.
  if (use_current_install_folder) return Put(g_current.install_folder, out, capacity);
  return Put(install, out, capacity);
}

std::string FakeSystem::Spelling(const std::string& path) const {
  // Only the wanted path is trimmed. Entries in the sets must be stored without a trailing
  // backslash, roots excepted, or they are never found.
  std::string wanted = Lower(WithoutTrailingBackslash(path));
  for (const auto* set : {&folders, &files}) {
    for (const std::string& known : *set) {
      if (Lower(known) == wanted) return known;
    }
  }
  return "";
}

bool FakeSystem::MakeCurrentFolder(const char* path) {
  std::string wanted = Lower(WithoutTrailingBackslash(path));
  // Files do not count here, and a failed call leaves the current folder unchanged.
  for (const std::string& known : folders) {
    if (Lower(known) == wanted) {
      current_folder = known;
      return true;
    }
  }
  return false;
}

bool FakeSystem::IsCurrentFolder(const char* folder) {
  return !current_folder.empty() &&
         Lower(WithoutTrailingBackslash(current_folder)) == Lower(WithoutTrailingBackslash(folder));
}

bool FakeSystem::CreateFolder(const char* path) {
  std::string folder = WithoutTrailingBackslash(path);
  // A bare server name such as "\\\\srv" cannot be created: it starts with two backslashes and has
  // no other after them.
  bool server_name = folder.rfind("\\\\", 0) == 0 && folder.find('\\', 2) == std::string::npos;
  // `uncreatable` is matched with exact case, unlike the sets behind Spelling. An existing file of
  // the same name also blocks the folder.
  if (server_name || uncreatable.count(folder) != 0 || !Spelling(folder).empty()) return false;
  size_t cut = folder.rfind('\\');
  // Only one level is created at a time: "C:\\A\\B" needs "C:\\A" to exist. In "C:\\New" the last
  // backslash is at index 2, so the parent is the drive, which need not be listed.
  bool parent_exists = cut == std::string::npos || cut < 3 ||
                       !Spelling(folder.substr(0, cut)).empty();
  if (!parent_exists) return false;
  folders.insert(folder);
  created.push_back(folder);
  return true;
}

bool FakeSystem::FindName(const char* path, char* out, size_t capacity) {
  std::string known = Spelling(path);
  if (known.empty()) return false;
  size_t cut = known.rfind('\\');
  // Gives the last path component in its stored spelling; for a root such as "C:\\" that is an
  // empty name, still with success.
  CopyText(out, capacity, known.substr(cut == std::string::npos ? 0 : cut + 1).c_str());
  return true;
}

void FakeSystem::ReadRegistryText(uint32_t root_code, const char* key, const char* value,
                                  char* out, size_t capacity) {
  // The root is written in decimal, so 0x80000001 is looked up as "2147483649|key|value", with
  // case respected. A missing entry reads as empty text.
  auto found = registry.find(std::to_string(root_code) + "|" + key + "|" + value);
  CopyText(out, capacity, found != registry.end() ? found->second.c_str() : "");
}

void FakeSystem::ReadIniText(const char* file, const char* section, const char* key, char* out,
                             size_t capacity) {
  auto found = ini.find(std::string(file) + "|" + section + "|" + key);
  CopyText(out, capacity, found != ini.end() ? found->second.c_str() : "");
}

bool FakeSystem::DestinationFolder(uint32_t code, const char*, const char*, char* out,
                                   size_t capacity) {
  auto found = destination_folders.find(code);
  // An unknown code fails and leaves `out` untouched.
  if (found == destination_folders.end()) return false;
  CopyText(out, capacity, found->second.c_str());
  return true;
}

FakeMessageBoxes& MessageBoxes() {
  static FakeMessageBoxes boxes;
  return boxes;
}

FakeSettingsPlatform::FakeSettingsPlatform() {
  SetVariableProvider(&variables);
  SetSystemAccess(&system);
  // The message boxes are shared by the whole program, so calls and answer from an earlier test
  // are cleared here.
  MessageBoxes() = FakeMessageBoxes{};
}

FakeSettingsPlatform::~FakeSettingsPlatform() {
  // Runs before the members are destroyed, so the providers never point at dead fakes. Instances
  // must not overlap: the first to end would remove the other's fakes too.
  SetVariableProvider(nullptr);
  SetSystemAccess(nullptr);
}

}  // namespace testing
}  // namespace ferry::stub
