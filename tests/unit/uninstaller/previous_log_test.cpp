// An update's removal of the previous version: which of the previous log's items are left
// to remove once the new version's log is known.
#include <gtest/gtest.h>

#include <deque>
#include <set>
#include <string>
#include <vector>

#include "format/uninstall_log.h"
#include "uninstaller/previous_log.h"

using namespace ferry::uninstaller;
namespace ul = ferry::format::uninstall_log;

namespace {

// A log built item by item; its texts live as long as it does.
class TestLog {
 public:
  TestLog& File(const std::string& folder, const std::string& name, uint8_t flags = 0) {
    files_.push_back({Text(folder), Text(name), flags});
    return *this;
  }
  TestLog& Shortcut(const std::string& folder, const std::string& name) {
    shortcuts_.push_back({0, Text(folder), Text(name)});
    return *this;
  }
  TestLog& Key(uint32_t root, const std::string& path) {
    keys_.push_back({root, Text(path)});
    return *this;
  }
  TestLog& Value(uint32_t root, const std::string& key, const std::string& name) {
    values_.push_back({root, Text(key), Text(name)});
    return *this;
  }
  TestLog& Extension(const std::string& extension) {
    extensions_.push_back(Text(extension));
    return *this;
  }
  // The log over the items added so far; it is set up once, so that what a filtering
  // left in it stays.
  UninstallLog& log() {
    if (pointed_) return log_;
    pointed_ = true;
    Point(log_.files, files_);
    Point(log_.shortcuts, shortcuts_);
    Point(log_.keys, keys_);
    Point(log_.values, values_);
    Point(log_.extensions, extensions_);
    return log_;
  }

 private:
  Counted Text(const std::string& text) {
    texts_.push_back(text);
    return {texts_.back().data(), uint16_t(text.size())};
  }
  template <class T>
  static void Point(Items<T>& items, std::vector<T>& storage) {
    items.at = storage.data();
    items.count = items.capacity = uint32_t(storage.size());
  }
  std::deque<std::string> texts_;
  std::vector<LoggedFile> files_;
  std::vector<LoggedShortcut> shortcuts_;
  std::vector<LoggedKey> keys_;
  std::vector<LoggedValue> values_;
  std::vector<Counted> extensions_;
  UninstallLog log_;
  bool pointed_ = false;
};

std::string S(const Counted& c) { return std::string(c.text, c.length); }

// What is left to remove, one line per item.
std::set<std::string> Left(const UninstallLog& log) {
  std::set<std::string> out;
  for (uint32_t i = 0; i < log.files.count; ++i) {
    const LoggedFile& f = log.files.at[i];
    out.insert("file " + S(f.folder) + "\\" + S(f.name) +
               (f.flags & kFileStillInstalled ? " (release only)" : ""));
  }
  for (uint32_t i = 0; i < log.shortcuts.count; ++i)
    out.insert("link " + S(log.shortcuts.at[i].folder) + "\\" + S(log.shortcuts.at[i].name));
  for (uint32_t i = 0; i < log.keys.count; ++i)
    out.insert("key " + std::to_string(log.keys.at[i].root) + " " + S(log.keys.at[i].path));
  for (uint32_t i = 0; i < log.values.count; ++i)
    out.insert("value " + std::to_string(log.values.at[i].root) + " " + S(log.values.at[i].key) +
               "|" + S(log.values.at[i].name));
  for (uint32_t i = 0; i < log.extensions.count; ++i) out.insert("ext " + S(log.extensions.at[i]));
  return out;
}

constexpr char kApp[] = "C:\\Program Files\\Hello";
constexpr char kSystem[] = "C:\\windows\\system32";
constexpr char kUninstall[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Hello";

}  // namespace

TEST(PreviousVersion, OnlyWhatTheNewLogNoLongerListsIsLeftToRemove) {
  TestLog previous, current;
  previous.File(".", "a.exe")
      .File(".", "b.dll")  // dropped by the new version
      .File(".\\data", "c.dat")
      .File(".\\old", "")  // a folder entry the new version no longer makes
      .File(".\\logs", "")
      .File(kSystem, "shared.dll", ul::kFileShared)
      .File(kSystem, "gone.dll", ul::kFileShared | ul::kFileSelfRegistered)
      .File("C:\\Users\\me\\Desktop", "Hello.lnk")
      .File("C:\\Users\\me\\Desktop", "Hello Tools.lnk")
      .Shortcut("C:\\Start Menu\\Programs\\Hello", "Hello.lnk")
      .Shortcut("C:\\Start Menu\\Programs\\Hello", "Read me.lnk")
      .Key(2, "Software\\Hello")  // holds a key the new version lists
      .Key(2, "Software\\Hello Old")
      .Key(1, "Software\\Hello\\Settings")  // holds a value the new version writes
      .Key(2, kUninstall)
      .Value(2, kUninstall, "DisplayVersion")
      .Value(2, "Software\\Hello", "Mode")
      .Value(1, "Software\\Hello", "Mode")
      .Extension("gid");
  // The same items in another case, where Windows sees the same names.
  current.File(".", "A.EXE")
      .File(".\\Data", "c.dat")
      .File(".\\logs", "")
      .File(kSystem, "Shared.dll", ul::kFileShared)
      .File("C:\\Users\\me\\Desktop", "Hello.lnk")
      .Shortcut("C:\\Start Menu\\Programs\\hello", "Hello.lnk")
      .Key(2, "Software\\Hello\\Plugins")
      .Key(2, kUninstall)
      .Value(2, kUninstall, "displayversion")
      .Value(1, "Software\\Hello\\Settings", "Theme")
      .Value(2, "Software\\Hello", "Mode");
  ASSERT_TRUE(LeaveOnlyStaleItems(&previous.log(), kApp, current.log(), kApp));
  EXPECT_EQ(Left(previous.log()),
            (std::set<std::string>{
                "file .\\b.dll", "file .\\old\\",
                "file C:\\windows\\system32\\shared.dll (release only)",
                "file C:\\windows\\system32\\gone.dll", "file C:\\Users\\me\\Desktop\\Hello Tools.lnk",
                "link C:\\Start Menu\\Programs\\Hello\\Read me.lnk", "key 2 Software\\Hello Old",
                "value 1 Software\\Hello|Mode"}));
}

TEST(PreviousVersion, EachLogsDotIsItsOwnUninstallersFolder) {
  // The new version went to another folder: the previous folder's files all go, and one
  // it names by the full path of the new folder stays.
  TestLog previous, current;
  previous.File(".", "a.exe").File("D:\\New", "b.exe");
  current.File(".", "a.exe").File(".", "b.exe");
  ASSERT_TRUE(LeaveOnlyStaleItems(&previous.log(), "C:\\Old", current.log(), "D:\\New"));
  EXPECT_EQ(Left(previous.log()), (std::set<std::string>{"file .\\a.exe"}));
}

TEST(PreviousVersion, AnEmptyNewLogLeavesEverythingButTheExtensions) {
  TestLog previous, current;
  previous.File(".", "a.exe").Key(2, "Software\\Hello").Value(2, "Software\\Hello", "").Extension("gid");
  ASSERT_TRUE(LeaveOnlyStaleItems(&previous.log(), kApp, current.log(), kApp));
  EXPECT_EQ(Left(previous.log()), (std::set<std::string>{"file .\\a.exe", "key 2 Software\\Hello",
                                                         "value 2 Software\\Hello|"}));
}
