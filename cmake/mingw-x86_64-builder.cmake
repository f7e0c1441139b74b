# ferry.exe, the builder for 64-bit Windows. Its libraries come from
# scripts/build-mingw-builder-deps.sh (build/deps/builder-x86_64) and Debian's mingw
# zlib; not from the stub's deps, whose zlib is inflate alone.
set(MINGW_ARCH x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
set(CMAKE_FIND_ROOT_PATH ${CMAKE_CURRENT_LIST_DIR}/../build/deps/builder-x86_64
    /usr/${MINGW_ARCH}-w64-mingw32)
