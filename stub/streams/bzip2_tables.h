#pragma once
// libbz2's two constant tables, made at run time: its CRC table (1 KiB, computed) and
// its table for randomised blocks (2 KiB of 32-bit numbers below 1000, kept here as
// packed 10-bit ones). The installer's own build of libbz2 leaves out the objects that carry
// them (scripts/build-mingw-deps.sh), and streams/engines.cpp defines the two arrays
// libbz2 reads, filled before the first decoder starts.
#include <cstdint>

namespace ferry::stub {

// Fills crc_table[256] (the big-endian CRC-32 of each byte, polynomial 0x04C11DB7) and
// random_numbers[512] exactly as libbz2's crctable.c and randtable.c define them.
void FillBzip2Tables(uint32_t* crc_table, int32_t* random_numbers);

}  // namespace ferry::stub
