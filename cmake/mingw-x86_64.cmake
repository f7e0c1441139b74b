# The 64-bit twin of the stub and the Windows test programs. The shipped stub is the
# i686 build; this one exists because the machines that run our tests execute 64-bit
# user code only, so Wine runs 32-bit programs there through an emulator at about a
# minute per start. The same sources are built for both; the 64-bit build runs the
# broad end-to-end suite, the 32-bit one a smaller suite under emulation.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
# Our own builds of libbz2 and zlib (scripts/build-mingw-deps.sh) come before Debian's.
set(CMAKE_FIND_ROOT_PATH ${CMAKE_CURRENT_LIST_DIR}/../build/deps/mingw-x86_64 /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
