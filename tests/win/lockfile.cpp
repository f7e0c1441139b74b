// Holds a file open so that an installer finds it in use: opened for reading with read
// sharing only, as a running program holds its files, so others may read it but cannot
// open it for writing or delete it.
//
//   lockfile.exe <file> <release-flag> [share-delete]
//
// With share-delete the file is held as a program holds a file it lets others delete:
// a deletion then only marks it, and its name stays taken until the handle is closed.
//
// Prints "locked" once the file is held, then keeps it open until the release-flag file
// exists (or two minutes passed). Exit code 0, or 1 when the file could not be opened.
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: lockfile <file> <release-flag> [share-delete]\n");
    return 2;
  }
  DWORD share = argc == 4 ? FILE_SHARE_READ | FILE_SHARE_DELETE : FILE_SHARE_READ;
  HANDLE file = CreateFileA(argv[1], GENERIC_READ, share, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::printf("cannot open %s: %lu\n", argv[1], GetLastError());
    return 1;
  }
  std::printf("locked\n");
  std::fflush(stdout);
  for (int waited = 0; waited < 120000; waited += 50) {
    if (GetFileAttributesA(argv[2]) != INVALID_FILE_ATTRIBUTES) break;
    Sleep(50);
  }
  CloseHandle(file);
  return 0;
}
