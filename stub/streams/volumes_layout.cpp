#include "streams/volumes_layout.h"

#include <cstdio>

#include "engine/file_writer_rules.h"

namespace ferry::stub {

bool MakeVolumeName(char* path, size_t capacity, int number) {
  char extension[16];
  std::snprintf(extension, sizeof extension, ".D%2.2d", number);
  return ReplaceExtension(path, capacity, extension);
}

}  // namespace ferry::stub
