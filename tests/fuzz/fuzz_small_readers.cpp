// The small readers of the installer, one input each, chosen by the first byte: packed
// DIBs (side and background pictures), page-layout control records, the FileTable walk
// with its entries, the TrueType naming table of font files, and the command lines of
// the installer and the uninstaller.
#include <cstdint>
#include <string>
#include <vector>

#include "format/file_table.h"
#include "format/page_layout.h"
#include "memory_source.h"
#include "startup/automation.h"
#include "startup/switches.h"
#include "system/fonts.h"
#include "uninstaller/command_line.h"
#include "wizard/pictures.h"

namespace {

using namespace ferry::stub;
namespace ft = ferry::format::file_table;
namespace pl = ferry::format::page_layout;

void Dib(const uint8_t* data, size_t size) {
  DibView view;
  ReadPackedDib(data, size, &view);
}

void Controls(const uint8_t* data, size_t size) {
  pl::ControlRecord control;
  for (size_t offset = 0; offset < size; ++offset) pl::ReadControlRecord(data, size, offset, &control);
}

void FileTable(const uint8_t* data, size_t size) {
  ft::TableInside(data, size);
  size_t offset = 4;
  ft::FileEntry entry;
  for (int i = 0; i < 100000 && ft::ParseEntry(data, size, offset, &entry); ++i) offset += entry.size;
}

void Font(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  testing::MemorySource source(bytes);
  char name[kFontNameBuffer];
  ReadFontFullName(source, name);
}

void CommandLines(const uint8_t* data, size_t size) {
  std::string line(reinterpret_cast<const char*>(data), size);
  line = line.c_str();  // the text up to its first NUL, as Windows hands it over
  AutomationSwitches automation;
  Switches switches;
  TakeAutomationSwitches(line.data(), &automation);
  ParseCommandLine(line.c_str(), &switches);
  ferry::uninstaller::CommandLine uninstaller;
  ferry::uninstaller::ParseCommandLine(line.c_str(), &uninstaller);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  void (*const readers[])(const uint8_t*, size_t) = {Dib, Controls, FileTable, Font,
                                                      CommandLines};
  readers[data[0] % 5](data + 1, size - 1);
  return 0;
}
