# The 64-bit twin of the stub and the Windows test programs. The shipped stub is the
# i686 build; this one exists because the machines that run our tests execute 64-bit
# user code only, so Wine runs 32-bit programs there through an emulator at about a
# minute per start. The same sources are built for both; the 64-bit build runs the
# broad end-to-end suite, the 32-bit one a smaller suite under emulation.
set(MINGW_ARCH x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
