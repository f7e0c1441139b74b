/*
 * Builds a volume's file name, formatting the extension first so that a number it cannot format
 * leaves the path untouched.
 */
#include "streams/volumes_layout.h"

#include "common/text.h"
#include "format/records.h"

namespace ferry::stub {

bool MakeVolumeName(char* path, size_t capacity, int number) {
  char extension[16];
  if (!format::VolumeExtension(number, extension, sizeof extension)) return false;
  return ReplaceExtension(path, capacity, extension);
}

}  // namespace ferry::stub
