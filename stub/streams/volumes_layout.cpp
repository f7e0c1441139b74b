#include "streams/volumes_layout.h"

#include "engine/file_writer_rules.h"
#include "engine/install_messages.h"

namespace ferry::stub {

bool MakeVolumeName(char* path, size_t capacity, int number) {
  char extension[16] = ".D";
  if (number < 0 || !FormatDecimal(extension + 2, sizeof extension - 2, unsigned(number), 2)) {
    return false;
  }
  return ReplaceExtension(path, capacity, extension);
}

}  // namespace ferry::stub
