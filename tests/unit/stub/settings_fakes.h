// Fakes of the platform services behind variable expansion, folder resolution and the
// message box, so the portable logic runs natively. Each test installs the fakes it
// needs through a FakeSettingsPlatform, which restores the defaults when it ends.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "paths/system_access.h"
#include "paths/variables.h"

namespace ferry::stub::testing {

class FakeVariables : public VariableProvider {
 public:
  std::string windows = "C:\\WINDOWS";
  std::string system = "C:\\WINDOWS\\system32";
  bool program_files_readable = true;
  std::string program_files = "C:\\Program Files";
  bool common_files_readable = true;
  std::string common_files = "C:\\Program Files\\Common Files";
  std::string user_programs = "C:\\Users\\Ann\\AppData\\Local\\Programs";
  std::string install = "C:\\App";
  std::string source = "D:\\setup\\setup.exe";
  uint32_t date = 20261215;

  // 64-bit Windows' own folders, where they differ from a 32-bit program's.
  std::string system64 = "C:\\WINDOWS\\Sysnative";
  std::string program_files64 = "C:\\Program Files 64";
  std::string common_files64 = "C:\\Program Files 64\\Common Files";

  bool WindowsFolder(char* out, size_t capacity) override { return Put(windows, out, capacity); }
  bool SystemFolder(char* out, size_t capacity, bool view64) override {
    return Put(view64 ? system64 : system, out, capacity);
  }
  bool ProgramFilesFolder(char* out, size_t capacity, bool view64) override {
    return program_files_readable && Put(view64 ? program_files64 : program_files, out, capacity);
  }
  bool CommonFilesFolder(char* out, size_t capacity, bool view64) override {
    return common_files_readable && Put(view64 ? common_files64 : common_files, out, capacity);
  }
  bool UserProgramsFolder(char* out, size_t capacity) override {
    return Put(user_programs, out, capacity);
  }
  bool InstallFolder(char* out, size_t capacity) override;  // g_current's unless `install` set
  bool SourcePath(char* out, size_t capacity) override { return Put(source, out, capacity); }
  uint32_t LocalDate() override { return date; }

  bool use_current_install_folder = false;

 private:
  static bool Put(const std::string& value, char* out, size_t capacity);
};

// A file system of folders (case as the "disk" spells it, compared ignoring case), a
// registry and INI files, all in memory.
class FakeSystem : public SystemAccess {
 public:
  std::set<std::string> folders;        // existing folders, e.g. "C:\\Old"
  std::set<std::string> files;          // existing files
  std::set<std::string> uncreatable;    // CreateFolder fails for these
  std::map<std::string, std::string> registry;  // "root|key|value" -> text
  std::map<std::string, std::string> ini;       // "file|section|key" -> text
  std::map<uint32_t, std::string> destination_folders;  // code -> folder
  std::vector<std::string> created;
  std::string current_folder;

  bool MakeCurrentFolder(const char* path) override;
  bool IsCurrentFolder(const char* folder) override;
  bool CreateFolder(const char* path) override;
  bool FindName(const char* path, char* out, size_t capacity) override;
  void ReadRegistryText(uint32_t root_code, const char* key, const char* value, char* out,
                        size_t capacity) override;
  void ReadIniText(const char* file, const char* section, const char* key, char* out,
                   size_t capacity) override;
  bool DestinationFolder(uint32_t code, const char* base_name, const char* install_folder,
                         char* out, size_t capacity) override;

  // The stored spelling of `path` among folders and files, or "" when absent.
  std::string Spelling(const std::string& path) const;
};

struct MessageBoxCall {
  void* owner;
  std::string text;
  std::string caption;
  unsigned style;
};

// Records every message box; answers with `answer`.
struct FakeMessageBoxes {
  std::vector<MessageBoxCall> calls;
  int answer = 6;  // IDYES
};

FakeMessageBoxes& MessageBoxes();

// Installs fresh fakes for the lifetime of one test.
class FakeSettingsPlatform {
 public:
  FakeSettingsPlatform();
  ~FakeSettingsPlatform();
  FakeVariables variables;
  FakeSystem system;
};

}  // namespace ferry::stub::testing
