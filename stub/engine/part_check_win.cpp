// The checks a downloaded part passes before it is decoded: its size, and its SHA-256
// digest from the PartDigests record, computed with CryptoAPI. CryptoAPI's functions
// are looked up at run time: the first Windows 95 has none, and systems before
// Windows XP SP3 have no SHA-256 provider; there the size and the file checksum after
// decoding are the tests.
#include <windows.h>
#include <wincrypt.h>

#include <cstring>

#include "common/file_win.h"
#include "common/handles_win.h"
#include "common/memory.h"
#include "common/system_library_win.h"
#include "engine/downloads.h"
#include "format/part_digests.h"
#include "package/package_state.h"

namespace ferry::stub {

namespace ft = format::file_table;
namespace pd = format::part_digests;

namespace {

constexpr DWORD kChunk = 4096;
// CALG_SHA_256; wincrypt.h declares it only for newer targets than ours.
constexpr ALG_ID kSha256 = ALG_CLASS_HASH | ALG_TYPE_ANY | 12;

struct CryptoApi {
  BOOL(WINAPI* acquire)(HCRYPTPROV*, LPCSTR, LPCSTR, DWORD, DWORD);
  BOOL(WINAPI* create_hash)(HCRYPTPROV, ALG_ID, HCRYPTKEY, DWORD, HCRYPTHASH*);
  BOOL(WINAPI* hash_data)(HCRYPTHASH, const BYTE*, DWORD, DWORD);
  BOOL(WINAPI* get_param)(HCRYPTHASH, DWORD, BYTE*, DWORD*, DWORD);
  BOOL(WINAPI* destroy_hash)(HCRYPTHASH);
  BOOL(WINAPI* release)(HCRYPTPROV, DWORD);
};
static_assert(sizeof(CryptoApi) == 6 * sizeof(FARPROC));

constexpr const char* kCryptoNames[] = {"CryptAcquireContextA", "CryptCreateHash",
                                        "CryptHashData",        "CryptGetHashParam",
                                        "CryptDestroyHash",     "CryptReleaseContext"};

bool FindCryptoApi(CryptoApi* api) {
  HMODULE advapi = GetModuleHandleA("advapi32.dll");  // imported, so always loaded
  return advapi && FindProcedures(advapi, kCryptoNames, sizeof kCryptoNames / sizeof *kCryptoNames, api);
}

// Hashes the file from its current position to its end.
// (The chunk is not on the stack: no frame of the installer reaches a page.)
bool HashFile(const CryptoApi& api, HCRYPTHASH hash, HANDLE file) {
  HeapBlock<uint8_t> buffer;
  if (!buffer.Allocate(kChunk)) return false;
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(file, buffer.get(), kChunk, &read, nullptr)) return false;
    if (read == 0) return true;
    if (!api.hash_data(hash, buffer.get(), read, 0)) return false;
  }
}

enum class DigestResult { kMatches, kDiffers, kUnavailable };

DigestResult CompareDigest(HANDLE file, const uint8_t* expected) {
  CryptoApi api;
  HCRYPTPROV provider = 0;
  if (!FindCryptoApi(&api) ||
      !api.acquire(&provider, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT)) {
    return DigestResult::kUnavailable;
  }
  ScopeExit release_provider([&] { api.release(provider, 0); });
  HCRYPTHASH hash = 0;
  if (!api.create_hash(provider, kSha256, 0, 0, &hash)) return DigestResult::kUnavailable;
  ScopeExit destroy_hash([&] { api.destroy_hash(hash); });
  uint8_t digest[pd::kDigestSize];
  DWORD size = sizeof digest;
  bool same = HashFile(api, hash, file) && api.get_param(hash, HP_HASHVAL, digest, &size, 0) &&
              size == sizeof digest && std::memcmp(digest, expected, sizeof digest) == 0;
  return same ? DigestResult::kMatches : DigestResult::kDiffers;  // an unreadable part is not the part
}

}  // namespace

bool PartIsIntact(void* part, const ft::FileEntry& entry) {
  HANDLE file = static_cast<HANDLE>(part);
  if (FileSizeOf(file) != entry.stored_size) return false;
  const Record& digests = g_package.part_digests;
  if (digests.present()) {
    const uint8_t* expected = pd::FindPartDigest(digests.bytes, digests.size, entry.payload_offset);
    if (!expected) return false;  // the Package lists digests, but not this part's
    SeekFromStart(file, 0);
    if (CompareDigest(file, expected) == DigestResult::kDiffers) return false;
  }
  SeekFromStart(file, 0);
  return true;
}

}  // namespace ferry::stub
