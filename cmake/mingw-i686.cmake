# Cross-compiles for 32-bit Windows with Debian's mingw-w64 (win32 thread model).
set(MINGW_ARCH i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
