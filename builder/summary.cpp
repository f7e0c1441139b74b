/*
 * Turns a finished BuildResult into the text shown to the user. BuildSummary joins the lines made
 * by the helpers, which work from two separate totals: BytesStored counts the files' data as
 * stored and gives the ratio to the input, while BytesWritten counts the output as a whole, with
 * the installer program in it.
 */
#include "builder/summary.h"

#include <cstdio>

#include "builder/human_size.h"

namespace ferry::builder {
namespace {

std::string Count(size_t n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

// The stored data: the payload, wherever it lies, and the downloaded parts.
uint64_t BytesStored(const BuildResult& r) {
  uint64_t out = r.payload_size;
  for (const auto& p : r.parts) out += p.stored.size();
  return out;
}

// Adds up whole outputs and leaves payload_size out: the payload already lies in the installer or
// its volumes and would be counted twice.
uint64_t BytesWritten(const BuildResult& r) {
  uint64_t out = r.installer.size();
  for (const auto& v : r.volumes) out += v.size();
  for (const auto& p : r.parts) out += p.stored.size();
  return out;
}

// "(40.2% of the input)", or "" when there was no input.
std::string Ratio(uint64_t out, uint64_t in) {
  // Keeps the division below from a zero input, as in a build whose entries hold no bytes.
  if (in == 0) return "";
  char text[48];
  // 402 bytes stored for 1000 read give 40.2%. The figure can pass 100 when the stored data is
  // larger than the input.
  std::snprintf(text, sizeof text, " (%.1f%% of the input)", 100.0 * double(out) / double(in));
  return text;
}

std::string WhatWasWritten(const BuildResult& r, const std::filesystem::path& output) {
  std::string line = "ferry: wrote " + output.string();
  if (!r.volumes.empty()) line += " and " + Count(r.volumes.size(), "volume file", "volume files");
  if (!r.parts.empty())
    line += ", " + Count(r.parts.size(), "downloaded part", "downloaded parts") + " in " + PartsFolder(output).string();
  return line + "\n";
}

std::string Figures(const BuildResult& r, double seconds) {
  char time[32];
  // One decimal, rounded: 1.26 seconds show as "1.3 s".
  std::snprintf(time, sizeof time, "%.1f s", seconds);
  uint64_t stored = BytesStored(r);
  std::string line = "  " + Count(r.file_count, "entry", "entries") + " in " +
                     Count(r.variant_count, "variant", "variants") + ": " + HumanSize(r.source_bytes) + " in, " +
                     HumanSize(stored) + " stored" + Ratio(stored, r.source_bytes);
  if (r.patch_count) line += ", " + Count(r.patch_count, "patch", "patches");
  if (r.shared_count) line += ", " + std::to_string(r.shared_count) + " sharing identical data";
  if (!r.blocks.empty()) {
    // Adds up the entries over all blocks: two blocks with 3 and 2 entries read "5 entries in 2
    // solid blocks".
    size_t entries = 0;
    for (const BlockReport& b : r.blocks) entries += b.entries;
    line += ", " + Count(entries, "entry", "entries") + " in " + Count(r.blocks.size(), "solid block", "solid blocks");
  }
  return line + "; " + HumanSize(BytesWritten(r)) + " written in " + time + "\n";
}

std::string EntryLine(const EntryReport& e) {
  char text[96];
  // The widths are minimums that line up the columns, so a longer size or method text pushes the
  // rest to the right. The strings from HumanSize are temporaries that live until the call ends,
  // long enough for their c_str().
  std::snprintf(text, sizeof text, "  [%zu] %-12s %12s -> %-12s ", e.variant, e.how.c_str(), HumanSize(e.size).c_str(),
                HumanSize(e.stored).c_str());
  // The name is added outside the fixed buffer, so a long path is not cut.
  return text + e.name + "\n";
}

std::string BlockLine(const BlockReport& b) {
  char text[128];
  // Uses the same leading columns as EntryLine, so that the block lines align with the entry lines
  // printed above them.
  std::snprintf(text, sizeof text, "  [%zu] %-12s %12s -> %-12s solid block %zu: %zu %s\n", b.variant, b.how.c_str(),
                HumanSize(b.size).c_str(), HumanSize(b.stored).c_str(), b.number, b.entries,
                b.entries == 1 ? "entry" : "entries");
  return text;
}

}  // namespace

std::string BuildSummary(const BuildResult& result, const std::filesystem::path& output, double seconds,
                         bool verbose) {
  std::string text = WhatWasWritten(result, output) + Figures(result, seconds);
  if (verbose)
    for (const EntryReport& e : result.entries) text += EntryLine(e);
  if (verbose)
    for (const BlockReport& b : result.blocks) text += BlockLine(b);
  return text;
}

}  // namespace ferry::builder
