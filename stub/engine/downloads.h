// Downloaded parts: entries with the download flag keep their stored item outside the
// Package, as a part file "<DownloadLocation><payload offset>.bin" on a web server or in
// a folder ("file://"). The install loop fetches every part it needs first (its download
// phase), into a private folder "zutmp<n>" in the temporary folder, and then writes each
// entry from its part. A part is used only when it has the entry's stored size and, when
// the Package lists one, its SHA-256 digest.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/state.h"
#include "format/file_table.h"

namespace ferry::stub {

// --- Portable (downloads.cpp) ---------------------------------------------------------

// Returns: true for an entry the install loop takes from a downloaded part: the download
// flag on a file entry that is written (not external, not a folder, not the
// uninstaller). A patch entry's part holds its patch data.
bool IsDownloadEntry(const format::file_table::FileEntry& entry);

// The entries whose downloaded parts writing `entry` reads, in the order it reads them:
// the base of a patch entry that is written, when the base is downloaded, then `entry`
// itself when IsDownloadEntry.
// Returns: their number, 0 to 2, in parts[0] and parts[1].
int EntryParts(const format::file_table::FileEntry& entry, format::file_table::FileEntry parts[2]);

// "<folder>\<offset>.bin". Returns: false (out empty) when it does not fit `capacity`.
bool PartFileName(char* out, size_t capacity, const char* folder, uint32_t offset);

// "<location><offset>.bin": plain concatenation, so the location ends with whatever
// separator the server or folder needs. Returns: false (out empty) when it does not fit.
bool RemoteName(char* out, size_t capacity, const char* location, uint32_t offset);

// Returns: true when `remote` starts with "file://" (any case).
bool IsFileLocation(const char* remote);

// The local path a "file://" remote name stands for: the text after "file://" with '/'
// turned into '\', starting at the drive letter before its first ":\" (so "file:///D:/x"
// and "file://D:/x" are the same). Returns: false when it has no drive letter or does not
// fit `capacity`.
bool FileLocationPath(char* out, size_t capacity, const char* remote);

// The progress between `start` and `end` per cent (0 <= start <= end <= 100) after
// `done` of `expected` bytes: integer arithmetic, never past `end`.
int TransferPercent(int start, int end, uint64_t done, uint64_t expected);

// --- Windows (downloads_win.cpp, transfer_win.cpp, part_check_win.cpp) ---------------

// Fetches the entry's part into the part folder unless an earlier call of this run did,
// checks it, and shows the progress from `progress_start` to `progress_end`.
// Returns: the part opened for reading at its start (the caller closes it), or
// INVALID_HANDLE_VALUE (as void*) with the install error set: 17 (the part folder), 16
// (the remote name: the transfer failed) or 18 (the remote name: the part's size or
// digest is wrong); after Cancel (g_install.cancelled) without an error.
void* FetchPart(const format::file_table::FileEntry& entry, int progress_start, int progress_end);

// Copies or downloads `remote` to `local`, showing the progress of `expected_size`
// bytes from `progress_start` to `progress_end`, dispatching window messages between
// chunks. A web server's answer other than 200 is a failure, never data.
// Returns: true when the whole transfer succeeded; false on failure or cancel (a partial
// `local` is deleted).
bool DownloadFile(const char* local, const char* remote, uint32_t expected_size,
                  int progress_start, int progress_end);

// Returns: true when the open part has the entry's stored size and the SHA-256 digest
// the Package lists for it (where the system computes SHA-256: CryptoAPI's AES provider,
// Windows XP SP3 and later). The part is positioned at its start again.
bool PartIsIntact(void* part, const format::file_table::FileEntry& entry);

// Closes the internet session, if one is open. The loop's stop and finish call it.
void CloseInternetHandle();

// Deletes the part files ("*.bin") and the part folder. Called when the program ends.
void RemovePartFolder();

// Teardown: the part folder, the internet session and wininet.dll. Safe when nothing
// was downloaded.
void ReleaseDownloads();

}  // namespace ferry::stub
