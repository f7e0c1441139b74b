#include "builder/package_writer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string_view>
#include <tuple>

#include <nettle/sha2.h>

#include "builder/architecture_check.h"
#include "builder/compress.h"
#include "builder/execution_level.h"
#include "builder/host.h"
#include "builder/io.h"
#include "builder/look.h"
#include "builder/patch_encoder.h"
#include "builder/patch_plan.h"
#include "builder/pe_image.h"
#include "builder/pictures.h"
#include "builder/product_record.h"
#include "builder/records.h"
#include "builder/solid_plan.h"
#include "builder/stub_choice.h"
#include "builder/text_encoding.h"
#include "builder/utf8_manifest.h"
#include "format/byte_writer.h"
#include "format/file_table.h"
#include "format/lists_writer.h"
#include "format/part_digests.h"
#include "format/records.h"
#include "format/solid_blocks.h"

namespace ferry::builder {
namespace {

namespace ft = format::file_table;
using format::ByteWriter;

// One entry whose data goes into the payload (or whose source is measured).
struct Job {
  const FileItem* file = nullptr;
  bool in_payload = true;
  const FileItem* base = nullptr;  // try a patch against this file
  bool in_block = false;        // its data goes into solid block `block`
  size_t block = 0;
  // Results.
  bool raw = false;             // its trials found no segment that shrinks: store it as it is
  uint32_t block_offset = 0;    // where its data starts in its block
  std::vector<uint8_t> stored;  // the stored item, or the patch data when is_patch
  bool is_patch = false;
  uint32_t size = 0;
  uint32_t checksum = 0;
  size_t content_hash = 0;
  std::optional<PeVersion> version;
  std::optional<PeMachine> machine;  // when the file is a PE image
  std::optional<FileTimes> times;
  std::exception_ptr error;  // what RunJob threw, thrown again on the calling thread
};

// Identical content is stored once: entries with the same key share one payload offset.
using ContentKey = std::tuple<uint32_t, uint32_t, size_t>;  // size, checksum, hash

// Whether the entry's stored item goes into the payload, where identical items are
// stored once (a downloaded part is never shared).
bool SharesPayload(const FileItem& f) {
  return CarriesPayloadData(f) && !(f.flags & ft::kDownload);
}

// Stores the patch instead of the whole item when it is smaller. A file identical to its
// base stays whole when both are in the payload: it then shares the base's stored data.
void TryPatch(Job& job, const uint8_t* data, size_t size, const BuildOptions& options) {
  thread_local ScratchBuffer base_bytes;
  size_t base_size = ReadWholeFileInto(job.base->source, base_bytes);
  std::span<const uint8_t> base(base_bytes.data(), base_size);
  bool identical = base_size == size && (size == 0 || std::memcmp(base.data(), data, size) == 0);
  if (identical && SharesPayload(*job.file) && SharesPayload(*job.base)) return;
  std::vector<uint8_t> patch =
      EncodePatch(base, std::span<const uint8_t>(data, size), options.method, options.lzma_dictionary);
  if (patch.size() >= job.stored.size()) return;
  job.stored = std::move(patch);
  job.is_patch = true;
}

bool WantsVersion(const FileItem& f) {
  return (f.flags & (ft::kCheckVersion | ft::kCheckLanguage)) && !f.version_ms;
}

// Reads the entry's file and measures it; compresses it into job.stored, or appends its
// data to `block_data` when it goes into a block.
void RunJob(Job& job, const BuildOptions& options, std::vector<uint8_t>* block_data = nullptr) {
  const FileItem& f = *job.file;
  thread_local ScratchBuffer source;  // each source file in turn, not cleared first
  const uint8_t* data = nullptr;
  size_t size = 0;
  if (f.kind & ft::kKindUninstaller) {
    data = f.inline_data.data();
    size = f.inline_data.size();
  } else if (!f.source.empty()) {
    size = ReadWholeFileInto(f.source, source);
    data = source.data();
    if (f.keep_times && !f.times) job.times = FileTimesOf(f.source);
    job.machine = ReadPeMachine({data, size});
  }
  if (size > 0xFFFFFFFFu) throw std::runtime_error("larger than 4 GiB");
  job.size = uint32_t(size);
  if (WantsVersion(f)) {
    try {
      job.version = ReadPeVersion({data, size});
    } catch (const PeVersionError& e) {
      throw std::runtime_error(std::string("cannot read its version for the version test: ") +
                               e.what());
    }
  }
  if (!job.in_payload) return;
  if (!(f.kind & ft::kKindUninstaller)) job.checksum = format::PayloadChecksum(data, size, 0);
  job.content_hash =
      std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(data), size));
  if (block_data) {
    if (block_data->size() + size > 0xFFFFFFFFu) throw std::runtime_error("its solid block would exceed 4 GiB");
    job.block_offset = uint32_t(block_data->size());
    block_data->insert(block_data->end(), data, data + size);
    return;
  }
  Method method = f.method.value_or(options.method);
  job.stored = job.raw ? StoredAsIs(data, size, method) : EncodeStored(data, size, method, options.lzma_dictionary);
  if (job.base) TryPatch(job, data, size, options);
}

// A solid block: its entries' jobs, in FileTable order, and its stored item.
struct BlockJob {
  PlannedBlock plan;
  std::vector<size_t> jobs;
  uint32_t decoded_size = 0;
  std::vector<uint8_t> stored;
};

// The solid blocks: planned, then compressed, then placed with their first entry.
struct Blocks {
  std::vector<BlockJob> jobs;
  std::vector<uint32_t> payload_offset;  // by block, once placed
  std::vector<uint32_t> stored_size;
};

// Runs the block's jobs one after another into one buffer and compresses it whole. A job
// that fails keeps its error and ends the block.
void RunBlock(BlockJob& block, std::vector<Job>& jobs, const BuildOptions& options) {
  thread_local std::vector<uint8_t> data;  // its room stays for the thread's next block
  data.clear();
  for (size_t j : block.jobs) {
    try {
      RunJob(jobs[j], options, &data);
    } catch (...) {
      jobs[j].error = std::current_exception();
      return;
    }
  }
  block.decoded_size = uint32_t(data.size());
  block.stored = EncodeStored(data.data(), data.size(), options.method, options.lzma_dictionary);
}

class Progress {
 public:
  Progress(bool enabled, size_t files, uint64_t bytes)
      : enabled_(enabled && ErrorIsTerminal()), files_(files), bytes_(bytes) {}
  void Show(size_t done, uint64_t bytes_done, bool last) {
    auto now = std::chrono::steady_clock::now();
    if (!enabled_ || (!last && now - shown_ < std::chrono::milliseconds(200))) return;
    shown_ = now;
    std::fprintf(stderr, "\rcompressing: %zu/%zu files, %.1f/%.1f MB", done, files_,
                 bytes_done / 1e6, bytes_ / 1e6);
    if (last) std::fputc('\n', stderr);
    std::fflush(stderr);
  }

 private:
  bool enabled_;
  size_t files_;
  uint64_t bytes_;
  std::chrono::steady_clock::time_point shown_{};
};

uint64_t SourceSize(const FileItem& f) {
  if (f.source.empty()) return f.inline_data.size();
  std::error_code ec;
  uint64_t size = std::filesystem::file_size(f.source, ec);
  return ec ? 0 : size;
}

// One segment of a large item, compressed on its own to see whether the item shrinks
// (see kTrialSegment).
struct Trial {
  size_t job;
  uint64_t offset;
  size_t size;
};

// The trials of one job. Once one segment shrinks, its remaining trials are skipped.
struct TrialState {
  bool tried = false;
  std::atomic<size_t> pending{0};
  std::atomic<bool> shrinks{false};
};

std::vector<Trial> PlanTrials(const std::vector<Job>& jobs, const std::vector<uint64_t>& sizes,
                              std::vector<TrialState>& states) {
  std::vector<Trial> trials;
  for (size_t i = 0; i < jobs.size(); ++i) {
    const FileItem& f = *jobs[i].file;
    bool large = sizes[i] >= kTrialFrom && sizes[i] <= 0xFFFFFFFFu;  // larger: the job refuses it
    if (!jobs[i].in_payload || f.source.empty() || (f.kind & ft::kKindUninstaller) || !large)
      continue;
    for (uint64_t at = 0; at < sizes[i]; at += kTrialSegment)
      trials.push_back({i, at, size_t(std::min<uint64_t>(kTrialSegment, sizes[i] - at))});
    states[i].tried = true;
    states[i].pending = (sizes[i] + kTrialSegment - 1) / kTrialSegment;
  }
  return trials;
}

void RunTrial(const Trial& trial, const Job& job, TrialState& state, Method default_method) {
  thread_local ScratchBuffer segment;
  if (!state.shrinks) {
    bool shrinks = true;  // a segment that cannot be read or compressed leaves it to the job
    try {
      shrinks = !ReadFileRangeInto(job.file->source, trial.offset, trial.size, segment) ||
                Shrinks(segment.data(), trial.size, job.file->method.value_or(default_method));
    } catch (const std::exception&) {
    }
    if (shrinks) state.shrinks = true;
  }
  --state.pending;
}

// Tries the segments of every large item on `threads` threads; marks the jobs whose
// segments all failed to shrink as raw. A trial's outcome depends on its item alone.
void RunTrials(std::vector<Job>& jobs, const std::vector<uint64_t>& sizes, const BuildOptions& options,
               unsigned threads) {
  std::vector<TrialState> states(jobs.size());
  std::vector<Trial> trials = PlanTrials(jobs, sizes, states);
  if (trials.empty()) return;
  std::atomic<size_t> next{0};
  RunOnThreads(std::min<unsigned>(threads, unsigned(std::min<size_t>(trials.size(), 1024))), [&] {
    for (size_t k; (k = next++) < trials.size();)
      RunTrial(trials[k], jobs[trials[k].job], states[trials[k].job], options.method);
  });
  for (size_t i = 0; i < jobs.size(); ++i)
    if (states[i].tried) jobs[i].raw = !states[i].shrinks;
}

// What the writer compresses as one item: a job of its own, or a solid block.
struct Unit {
  bool is_block = false;
  size_t index = 0;
  uint64_t size = 0;
};

// Compresses every job and block on `threads` threads: first the trials of large items,
// then the units, the largest first so that one big item does not end up alone at the
// end. Each item's result depends only on its input (a trial's outcome too), so the
// output does not depend on the thread count or the finishing order.
void RunJobs(std::vector<Job>& jobs, std::vector<BlockJob>& blocks, const std::vector<uint64_t>& sizes,
             const BuildOptions& options, const Locations& where) {
  unsigned threads = options.threads ? options.threads : CoreCount();
  std::vector<Unit> units;
  uint64_t total = 0;
  for (size_t i = 0; i < jobs.size(); ++i) {
    total += sizes[i];
    if (!jobs[i].in_block) units.push_back({false, i, sizes[i]});
  }
  for (size_t b = 0; b < blocks.size(); ++b) units.push_back({true, b, blocks[b].plan.size});
  std::stable_sort(units.begin(), units.end(), [](const Unit& a, const Unit& b) { return a.size > b.size; });
  threads = std::min<unsigned>(threads, unsigned(std::max<size_t>(1, std::min<size_t>(units.size(), 1024))));
  Progress progress(options.progress, jobs.size(), total);
  std::atomic_flag showing = ATOMIC_FLAG_INIT;  // one thread draws the line; the others go on
  std::atomic<size_t> next{0}, done{0};
  std::atomic<uint64_t> bytes_done{0};
  auto worker = [&] {
    for (size_t k; (k = next++) < units.size();) {
      const Unit& unit = units[k];
      size_t files = 1;
      if (unit.is_block) {
        RunBlock(blocks[unit.index], jobs, options);
        files = blocks[unit.index].jobs.size();
      } else {
        try {
          RunJob(jobs[unit.index], options);
        } catch (...) {
          jobs[unit.index].error = std::current_exception();
        }
      }
      bytes_done += unit.size;
      size_t finished = done += files;
      if (finished == jobs.size() || showing.test_and_set()) continue;
      progress.Show(finished, bytes_done, false);
      showing.clear();
    }
  };
  RunOnThreads(threads, worker);
  progress.Show(jobs.size(), bytes_done, true);
  for (const Job& j : jobs) {
    if (!j.error) continue;
    try {
      std::rethrow_exception(j.error);
    } catch (const std::exception& e) {
      throw std::runtime_error(where.Of(j.file->key + ".source") + ": " + e.what());
    }
  }
}

// What an entry without payload data is.
std::string UnstoredKind(const FileItem& f) {
  if (f.flags & ft::kFolderEntry) return "folder";
  if (f.flags & ft::kSourceCopy) return "source-copy";
  if (f.flags & ft::kExternal) return "external";
  return "not stored";
}

// The method of a stored item, by its first byte.
std::string StoredMethodName(const std::vector<uint8_t>& stored) {
  if (stored.empty()) return "empty";
  return MethodName(stored[0]);
}

// The decoders a job's stored item needs: its method's, or a patch's blocks'.
uint32_t DecodersOf(const Job& job) {
  if (!job.is_patch) return job.stored.empty() ? 0 : DecoderOf(job.stored[0]);
  uint32_t mask = 0;
  for (uint8_t m : PatchBlockMethods(job.stored)) mask |= DecoderOf(m);
  return mask;
}

// The records being written, with the decoders their compressed bodies need.
struct Records {
  ByteWriter bytes;
  uint32_t lzma_dictionary = format::kLzmaMaxDictionary;
  uint32_t decoders = 0;
};

// A record: the body compressed when that is smaller.
void AppendRecord(Records& records, uint16_t type, const std::vector<uint8_t>& body, Method method) {
  ByteWriter& out = records.bytes;
  std::vector<uint8_t> stored = EncodeStored(body.data(), body.size(), method, records.lzma_dictionary);
  if (!body.empty() && stored.size() + 4 < body.size()) {
    records.decoders |= DecoderOf(stored[0]);
    out.U16(type);
    out.U16(format::kRecordCompressed);
    out.U32(uint32_t(stored.size() + 4));
    out.U32(uint32_t(body.size()));
    out.Bytes(stored);
  } else {
    out.U16(type);
    out.U16(0);
    out.U32(uint32_t(body.size()));
    out.Bytes(body);
  }
}

// Moves the job's stored item (a whole file or a patch) into a part at offset *next,
// sets where it lies in `placement` and records its SHA-256.
void PlacePart(Job& job, uint64_t& next, Placement& placement, std::vector<DownloadPart>& parts,
               std::vector<format::part_digests::PartDigest>& digests) {
  if (next + job.stored.size() > 0xFFFFFFFFu)
    throw std::runtime_error("the payload and the downloaded parts would exceed 4 GiB");
  placement.payload_offset = uint32_t(next);
  placement.stored_size = uint32_t(job.stored.size());
  format::part_digests::PartDigest digest;
  digest.payload_offset = placement.payload_offset;
  sha256_ctx sha;
  sha256_init(&sha);
  sha256_update(&sha, job.stored.size(), job.stored.data());
  sha256_digest(&sha, sizeof digest.digest, digest.digest);
  digests.push_back(digest);
  next += job.stored.size();
  parts.push_back(DownloadPart{placement.payload_offset, std::move(job.stored)});
}

// ---- The phases of BuildPackage ------------------------------------------------------

// What the entries need done: one job per entry whose data goes into the payload or
// whose source is measured, and for every entry of every Variant its job's index
// (kNoJob: none) and the base it may be stored as a patch against.
constexpr size_t kNoJob = SIZE_MAX;

struct JobPlan {
  std::vector<Job> jobs;
  std::vector<std::vector<size_t>> job_of;
  std::vector<std::vector<std::optional<BaseChoice>>> bases;
};

// The installer reads a payload split into volumes forward only, so an entry there can
// neither share an earlier item nor patch against one: every file is stored whole.
JobPlan PlanJobs(const Model& model, bool one_volume) {
  JobPlan plan;
  plan.job_of.resize(model.variants.size());
  plan.bases = PlanPatchBases(model);
  if (!one_volume)
    for (auto& variant_bases : plan.bases) variant_bases.assign(variant_bases.size(), std::nullopt);
  for (size_t v = 0; v < model.variants.size(); ++v) {
    for (size_t i = 0; i < model.variants[v].files.size(); ++i) {
      const FileItem& f = model.variants[v].files[i];
      bool in_payload = CarriesPayloadData(f);
      bool measured = !in_payload && !f.source.empty() && (f.flags & ft::kSourceCopy);
      if (!in_payload && !measured) {
        plan.job_of[v].push_back(kNoJob);
        continue;
      }
      plan.job_of[v].push_back(plan.jobs.size());
      Job job;
      job.file = &f;
      job.in_payload = in_payload;
      if (const auto& b = plan.bases[v][i]) job.base = &model.variants[b->variant].files[b->entry];
      plan.jobs.push_back(std::move(job));
    }
  }
  return plan;
}

// The solid blocks of a build (solid_plan.h). Patch entries and their bases stay
// outside blocks (a patch reads its base whole), and so do the large files whose trials
// found them incompressible. Marks each block's jobs.
Blocks PlanBlocks(const Model& model, JobPlan& plan, const std::vector<uint64_t>& sizes, Method method,
                  uint64_t limit) {
  std::vector<std::vector<bool>> is_base(model.variants.size());
  for (size_t v = 0; v < model.variants.size(); ++v) is_base[v].resize(model.variants[v].files.size());
  for (const auto& variant_bases : plan.bases)
    for (const auto& b : variant_bases)
      if (b) is_base[b->variant][b->entry] = true;
  std::vector<std::vector<BlockCandidate>> candidates(model.variants.size());
  for (size_t v = 0; v < model.variants.size(); ++v) {
    for (size_t i = 0; i < model.variants[v].files.size(); ++i) {
      size_t j = plan.job_of[v][i];
      bool may_join = j != kNoJob && plan.jobs[j].in_payload && !plan.jobs[j].raw && !plan.bases[v][i] &&
                      !is_base[v][i] && KindMayJoinBlock(model.variants[v].files[i], method);
      candidates[v].push_back({may_join, j == kNoJob ? 0 : sizes[j]});
    }
  }
  Blocks blocks;
  for (const PlannedBlock& p : PlanSolidBlocks(candidates, limit)) {
    BlockJob block{p, {}, 0, {}};
    for (size_t i = p.first_entry; i < p.first_entry + p.entry_count; ++i) {
      Job& job = plan.jobs[plan.job_of[p.variant][i]];
      job.in_block = true;
      job.block = blocks.jobs.size();
      block.jobs.push_back(plan.job_of[p.variant][i]);
    }
    blocks.jobs.push_back(std::move(block));
  }
  blocks.payload_offset.resize(blocks.jobs.size());
  blocks.stored_size.resize(blocks.jobs.size());
  return blocks;
}

// The PE images among the entries' files, with the folders they go to.
std::vector<PackagedImage> ImagesOf(const Model& model, const JobPlan& plan) {
  std::vector<PackagedImage> images;
  for (size_t v = 0; v < model.variants.size(); ++v) {
    const Variant& variant = model.variants[v];
    for (size_t i = 0; i < variant.files.size(); ++i) {
      size_t j = plan.job_of[v][i];
      if (j == kNoJob || !plan.jobs[j].machine) continue;
      const FileItem& f = variant.files[i];
      images.push_back({f.name, NamedFolder(variant, f), *plan.jobs[j].machine});
    }
  }
  return images;
}

// The uninstaller's image at the execution level of the Package's scope. An image without
// Ferry's level slot (a vendor's own uninstaller) is stored as it is.
std::vector<uint8_t> UninstallerImageBytes(const Model& model, const BuildOptions& options,
                                           const UninstallerImage& uninstaller,
                                           std::vector<std::string>& warnings) {
  std::vector<uint8_t> image =
      uninstaller.image.empty() ? options.uninstaller : ReadWholeFile(uninstaller.image);
  if (!SetExecutionLevel(image, LevelOf(model.scope)) && model.scope == Scope::kMachine) {
    std::string name = "Ferry's uninstaller";
    // Not "'" + ...: mingw's g++ 12 warns falsely there (-Wrestrict).
    if (!uninstaller.image.empty())
      name.assign(1, '\'').append(uninstaller.image.string()).append(1, '\'');
    warnings.push_back("the uninstaller image " + name +
                       " has no room for the execution level: it is stored as it is, and "
                       "does not ask for administrator rights when it starts");
  }
  // Ferry's uninstaller (the one with the level slot) deletes the names its log holds
  // with ANSI functions: in a UTF-8 Package they are UTF-8, and so must its code page be.
  if (HasUtf8Texts(model) && FindLevelSlot(image) && !RequestUtf8CodePage(image))
    warnings.push_back("the uninstaller's application manifest has no room for the UTF-8 code "
                       "page: it cannot remove files whose names are outside its user's code page");
  return image;
}

// The records every Variant shares, in the order the installer reads them: SetupHeader,
// SideBitmaps, the background pictures, TitleText, BackgroundStyle and the uninstaller's
// image.
void AppendSharedRecords(const Model& model, const BuildOptions& options, Records& records,
                         std::vector<std::string>& warnings) {
  const Method method = options.method;
  std::vector<int32_t> picture_widths;
  for (const Picture& p : model.side_bitmaps) picture_widths.push_back(p.width);
  AppendRecord(
      records, format::kSetupHeader,
      SetupHeaderBody(model.setup, LayoutKinds(model), int(model.variants.size()), picture_widths),
      method);
  if (!model.side_bitmaps.empty())
    AppendRecord(records, format::kSideBitmaps, SideBitmapsBody(model.side_bitmaps), method);
  if (!model.backgrounds.empty()) {
    // The ResolutionList comes first: the installer counts the pictures after it.
    AppendRecord(records, format::kResolutionList, ResolutionListBody(model.backgrounds), method);
    for (const Background& b : model.backgrounds)
      AppendRecord(records, format::kBackgroundBitmap, BmpFileImage(b.picture), method);
  }
  AppendRecord(records, format::kTitleText, TitleTextBody(model.title), method);
  AppendRecord(records, format::kBackgroundStyle, BackgroundStyleBody(model.title_style), method);
  for (const Variant& v : model.variants) {
    if (!v.uninstaller) continue;
    if (v.uninstaller->image.empty() && options.uninstaller.empty())
      throw std::runtime_error(
          "no uninstaller: build Ferry's (make win32), give --uninstaller PATH, or set "
          "uninstaller = false in the manifest's variants");
    AppendRecord(records, format::kUninstallerImage,
                 UninstallerImageBytes(model, options, *v.uninstaller, warnings), method);
    break;  // one image serves every Variant
  }
  // Before the VariantTables: the installer chooses its language as it reads it.
  if (!model.language_list.empty())
    AppendRecord(records, format::kLanguages, format::languages::LanguagesBody(model.language_list), method);
  if (CarriesProductRecord(model)) AppendRecord(records, format::kProduct, ProductRecordBody(model), method);
}

// Where the stored items go: into the payload in entry order, identical content once
// while the payload is one piece, or each into a downloaded part.
struct Payload {
  Payload(const std::vector<Job>& jobs, const std::vector<BlockJob>& blocks, bool one_volume)
      : one_volume(one_volume) {
    uint64_t stored_total = 0;
    for (const Job& j : jobs)
      if (!(j.file->flags & ft::kDownload)) stored_total += j.stored.size();
    for (const BlockJob& b : blocks) stored_total += b.stored.size();
    // Downloaded parts are named by payload offsets after the payload's end, so that
    // every stored item has an offset of its own.
    next_part = stored_total;
    if (stored_total <= 0xFFFFFFFFu) bytes.reserve(size_t(stored_total));
  }

  const bool one_volume;
  uint64_t size = 0;
  std::vector<uint8_t> bytes;
  std::map<ContentKey, Placement> stored_once;
  uint64_t next_part = 0;
  std::vector<format::part_digests::PartDigest> digests;

  // Appends a stored item; returns its payload offset.
  uint32_t Append(std::vector<uint8_t>& stored) {
    if (size + stored.size() > 0xFFFFFFFFu) throw std::runtime_error("the payload would exceed 4 GiB");
    uint32_t offset = uint32_t(size);
    size += stored.size();
    bytes.insert(bytes.end(), stored.begin(), stored.end());
    std::vector<uint8_t>().swap(stored);
    return offset;
  }
};

// Places an entry of a block: the block's stored item goes into the payload with the
// block's first entry; every entry points at it with its offset in the block's data.
void PlaceInBlock(size_t i, const Job& job, Blocks& blocks, Payload& payload, Placement& placement,
                  std::vector<format::solid_blocks::SolidBlock>& variant_blocks, BuildResult& result) {
  BlockJob& block = blocks.jobs[job.block];
  if (i == block.plan.first_entry) {
    result.decoders |= block.stored.empty() ? 0 : DecoderOf(block.stored[0]);
    std::string how = StoredMethodName(block.stored);
    blocks.stored_size[job.block] = uint32_t(block.stored.size());
    blocks.payload_offset[job.block] = payload.Append(block.stored);
    variant_blocks.push_back({blocks.payload_offset[job.block], blocks.stored_size[job.block],
                              block.decoded_size, uint32_t(block.plan.first_entry),
                              uint32_t(block.plan.entry_count)});
    result.blocks.push_back(BlockReport{block.plan.variant, job.block + 1, block.plan.entry_count,
                                        block.decoded_size, blocks.stored_size[job.block], how});
  }
  placement.payload_offset = blocks.payload_offset[job.block];
  placement.stored_size = blocks.stored_size[job.block];
  placement.block_offset = job.block_offset;
}

// Places the stored items of Variant `v`'s entries. `files` (a copy of the Variant's)
// takes what the jobs found: times, versions, the patch kind. Reports each entry in
// `result`, with the parts and the counts of patches and shared items.
std::vector<Placement> PlaceEntries(size_t v, JobPlan& plan, Blocks& blocks, std::vector<FileItem>& files,
                                    Payload& payload, std::vector<format::solid_blocks::SolidBlock>& variant_blocks,
                                    BuildResult& result) {
  std::vector<Placement> placements(files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    size_t j = plan.job_of[v][i];
    EntryReport& report =
        result.entries.emplace_back(EntryReport{v, files[i].name, 0, 0, UnstoredKind(files[i])});
    if (j == kNoJob) continue;
    Job& job = plan.jobs[j];
    FileItem& f = files[i];
    if (job.times && (f.flags & ft::kHasFileTimes) && !f.times) f.times = job.times;
    if (job.version) {
      f.version_ms = job.version->version_ms;
      f.version_ls = job.version->version_ls;
      if (!f.language) f.language = job.version->language;
    }
    placements[i].file_size = job.size;
    if (!job.in_payload) continue;
    report.size = job.size;
    result.source_bytes += job.size;
    placements[i].checksum = job.checksum;
    if (job.in_block) {
      f.flags |= ft::kInBlock;
      PlaceInBlock(i, job, blocks, payload, placements[i], variant_blocks, result);
      report.how = "block " + std::to_string(job.block + 1);
      continue;
    }
    report.how = job.is_patch ? "patch" : StoredMethodName(job.stored);
    result.decoders |= DecodersOf(job);
    if (job.is_patch) {
      const auto& b = *plan.bases[v][i];
      f.kind |= ft::kKindPatch;
      placements[i].base_variant = uint16_t(b.variant);
      placements[i].base_entry = int32_t(b.entry);
      ++result.patch_count;
    }
    if (f.flags & ft::kDownload) {
      PlacePart(job, payload.next_part, placements[i], result.parts, payload.digests);
      report.stored = placements[i].stored_size;
      report.how = job.is_patch ? "patch (part)" : "download";
      continue;
    }
    ContentKey key{job.size, job.checksum, job.content_hash};
    bool shareable = payload.one_volume && !job.is_patch && !(f.kind & ft::kKindUninstaller);
    if (auto it = payload.stored_once.find(key); shareable && it != payload.stored_once.end()) {
      placements[i].payload_offset = it->second.payload_offset;
      placements[i].stored_size = it->second.stored_size;
      ++result.shared_count;
      report.how = "shared";
      std::vector<uint8_t>().swap(job.stored);
      continue;
    }
    placements[i].stored_size = uint32_t(job.stored.size());
    report.stored = job.stored.size();
    placements[i].payload_offset = payload.Append(job.stored);
    if (shareable) payload.stored_once.emplace(key, placements[i]);
  }
  return placements;
}

// A Variant's records: its VariantTable, then the records that belong to it.
void AppendVariantRecords(Records& records, const Variant& variant, const std::string& product, Style style,
                          const std::vector<FileItem>& files, const std::vector<Placement>& placements,
                          const std::vector<format::solid_blocks::SolidBlock>& blocks, Method method) {
  AppendRecord(records, format::kVariantTable, VariantTableBody(variant, product, style), method);
  for (size_t i = 1; i < variant.language_messages.size(); ++i) {
    const LanguageMessages& language = variant.language_messages[i];
    AppendRecord(records, format::kVariantMessages,
                 format::languages::MessagesBody(language.language_id, language.groups), method);
  }
  if (variant.uninstaller)
    AppendRecord(records, format::kUninstallExtras, UninstallExtrasBody(variant), method);
  AppendRecord(records, format::kFileTable, FileTableBody(files, placements), method);
  if (!blocks.empty())
    AppendRecord(records, format::kSolidBlocks, format::solid_blocks::SolidBlocksBody(blocks), method);
  if (!variant.ini.empty())
    AppendRecord(records, format::kIniList, format::lists::IniListBody(variant.ini), method);
  if (!variant.registry.empty())
    AppendRecord(records, format::kRegValues, format::lists::RegValuesBody(variant.registry),
                 method);
  if (!variant.patches.empty())
    AppendRecord(records, format::kFilePatches, format::lists::FilePatchesBody(variant.patches),
                 method);
}

// setup.exe: the stub, zeros up to the marker's first place, the marker, the records,
// the EndRecord and the payload's first `volume_size` bytes (all of it without a volume
// size); each volume file: its u32 size and the next `volume_size` payload bytes.
void FrameFiles(const std::vector<uint8_t>& stub, const Records& records, const Payload& payload,
                uint64_t volume_size, BuildResult& result) {
  uint64_t total = payload.size;
  uint64_t first = volume_size ? std::min<uint64_t>(total, volume_size) : total;
  if (volume_size && (total - first + volume_size - 1) / volume_size > kMaxVolumes)
    throw std::runtime_error("a volume size of " + std::to_string(volume_size) +
                             " bytes makes more than " + std::to_string(kMaxVolumes) +
                             " volume files; choose a larger --volume-size");
  ByteWriter out;
  out.Bytes(stub);
  if (out.size() < format::kMarkerMinOffset) out.Zeros(format::kMarkerMinOffset - out.size());
  out.Bytes(format::kMarker, format::kMarkerSize);
  out.Bytes(records.bytes.bytes());
  uint8_t end[format::kEndRecordSize];
  format::WriteEndRecord(uint32_t(first), end);
  out.Bytes(end, sizeof end);
  result.installer = out.Take();
  // Room for the payload at once: it is copied once, not again as the vector grows.
  result.installer.reserve(result.installer.size() + size_t(first));
  result.installer.insert(result.installer.end(), payload.bytes.data(),
                          payload.bytes.data() + first);
  for (uint64_t at = first; at < total; at += volume_size) {
    uint64_t n = std::min<uint64_t>(volume_size, total - at);
    ByteWriter vol;
    vol.U32(uint32_t(n));
    vol.Bytes(payload.bytes.data() + at, size_t(n));
    result.volumes.push_back(vol.Take());
  }
}

}  // namespace

void CheckStub(const std::vector<uint8_t>& stub) {
  if (stub.size() >= format::kStubSizeCeiling)
    throw std::runtime_error("the stub has " + std::to_string(stub.size()) +
                             " bytes; it must stay below " +
                             std::to_string(format::kStubSizeCeiling) +
                             " so that the marker ends inside the first 200,000 bytes");
  auto end = stub.end();
  auto found = std::search(stub.begin() + std::min<size_t>(stub.size(), format::kMarkerMinOffset),
                           end, std::begin(format::kMarker), std::end(format::kMarker));
  if (found != end)
    throw std::runtime_error("the stub holds the marker bytes at offset " +
                             std::to_string(found - stub.begin()) +
                             "; the installer would find its Package there");
  if (!FindLevelSlot(stub))
    throw std::runtime_error(
        "the installer program has no room for the execution level: its application manifest "
        "must name level=\"asInvoker\" followed by 12 blanks, once (as Ferry's "
        "stub/resources/ferry.manifest does), so that the builder can set the level of the "
        "Package's scope");
}

BuildResult BuildPackage(const Model& model, const BuildOptions& options) {
  if (!options.choose_stub) {
    CheckStub(options.stub);
    // One given stub: `auto` keeps to what it decodes; the stub goes in front whatever
    // the Package needs (the caller answers for it).
    Model kept = model;
    BuildOptions kept_options = options;
    KeepAutoToStubs({{"", {}, StubDecoders(options.stub)}}, kept, kept_options.method);
    kept_options.choose_stub = [&](uint32_t) { return options.stub; };
    return BuildPackage(kept, kept_options);
  }
  const bool one_volume = model.volume_size == 0;
  JobPlan plan = PlanJobs(model, one_volume);
  std::vector<uint64_t> sizes;
  for (const Job& job : plan.jobs) sizes.push_back(SourceSize(*job.file));
  RunTrials(plan.jobs, sizes, options, options.threads ? options.threads : CoreCount());
  Blocks blocks = options.solid ? PlanBlocks(model, plan, sizes, options.method, options.solid_block_limit) : Blocks{};
  RunJobs(plan.jobs, blocks.jobs, sizes, options, model.where);

  BuildResult result;
  if (auto w = ArchitectureWarning(model.architecture, ImagesOf(model, plan)))
    result.warnings.push_back(*w);
  Records records;
  records.lzma_dictionary = options.lzma_dictionary;
  AppendSharedRecords(model, options, records, result.warnings);
  Payload payload(plan.jobs, blocks.jobs, one_volume);
  for (size_t v = 0; v < model.variants.size(); ++v) {
    const Variant& variant = model.variants[v];
    std::vector<FileItem> files = variant.files;
    std::vector<format::solid_blocks::SolidBlock> variant_blocks;
    std::vector<Placement> placements = PlaceEntries(v, plan, blocks, files, payload, variant_blocks, result);
    AppendVariantRecords(records, variant, model.product, model.setup.style, files, placements, variant_blocks, options.method);
    result.file_count += files.size();
  }
  if (!result.parts.empty())
    AppendRecord(records, format::kPartDigests,
                 format::part_digests::PartDigestsBody(payload.digests), options.method);
  result.download_location = model.setup.download_location;
  result.decoders |= records.decoders;

  std::vector<uint8_t> stub = options.choose_stub ? options.choose_stub(result.decoders) : options.stub;
  if (options.choose_stub) CheckStub(stub);
  SetExecutionLevel(stub, LevelOf(model.scope));  // CheckStub found its slot
  if (HasUtf8Texts(model) && !RequestUtf8CodePage(stub))
    throw std::runtime_error("the installer program's application manifest has no room for the "
                             "UTF-8 code page that this Package's texts need");
  FrameFiles(stub, records, payload, model.volume_size, result);
  result.payload_size = payload.size;
  result.variant_count = model.variants.size();
  return result;
}

namespace {

uint64_t WrittenBytes(const BuildResult& r) {
  uint64_t total = r.installer.size();
  for (const auto& v : r.volumes) total += v.size();
  return total;
}

// The build with `auto` and the files' own methods kept to what `stubs` decode, and the
// smallest of them that decodes the result in front.
StubbedBuild BuildForStubs(const Model& model, const BuildOptions& options,
                           const std::vector<StubCandidate>& stubs, bool named) {
  Model kept = model;
  BuildOptions kept_options = options;
  KeepAutoToStubs(stubs, kept, kept_options.method);
  if (kept_options.method == Method::kLzma) PickStub(stubs, named, decoders::kLzma);  // before compressing
  std::string label;
  kept_options.choose_stub = [&](uint32_t needed) {
    const StubCandidate& c = PickStub(stubs, named, needed);
    label = StubLabel(c);
    return c.bytes;
  };
  BuildResult result = BuildPackage(kept, kept_options);
  return {std::move(result), label};
}

}  // namespace

StubbedBuild BuildWithStubs(const Model& model, const BuildOptions& options,
                            const std::vector<StubCandidate>& stubs, bool named) {
  StubbedBuild build = BuildForStubs(model, options, stubs, named);
  std::vector<StubCandidate> without_lzma;
  for (const StubCandidate& c : stubs)
    if (!(c.decoders & decoders::kLzma)) without_lzma.push_back(c);
  if (named || options.method != Method::kAuto || !(build.result.decoders & decoders::kLzma) ||
      without_lzma.empty() || WrittenBytes(build.result) >= kAutoRetryBelow) {
    return build;
  }
  try {
    StubbedBuild other = BuildForStubs(model, options, without_lzma, false);
    return WrittenBytes(other.result) < WrittenBytes(build.result) ? std::move(other) : std::move(build);
  } catch (const std::runtime_error&) {
    return build;  // a file names LZMA itself
  }
}

std::filesystem::path VolumePath(const std::filesystem::path& installer, int k) {
  char ext[16];
  if (!format::VolumeExtension(k, ext, sizeof ext))
    throw std::logic_error("no volume number " + std::to_string(k));
  std::filesystem::path p = installer;
  return p.replace_extension(ext);
}

std::filesystem::path PartsFolder(const std::filesystem::path& installer) {
  std::filesystem::path name = installer.stem();
  name += "-parts";  // not through string(): on Windows that is the ANSI code page
  return installer.parent_path() / name;
}

std::string PartFileName(const std::string& download_location, uint32_t payload_offset) {
  size_t slash = download_location.find_last_of("/\\");
  std::string prefix =
      slash == std::string::npos ? download_location : download_location.substr(slash + 1);
  return prefix + std::to_string(payload_offset) + ".bin";
}

void WriteBuild(const BuildResult& result, const std::filesystem::path& output) {
  WriteWholeFile(output, result.installer);
  int k = 1;
  for (const auto& vol : result.volumes) WriteWholeFile(VolumePath(output, k++), vol);
  for (;; ++k) {
    std::error_code ec;
    if (!std::filesystem::remove(VolumePath(output, k), ec)) break;
  }
  std::filesystem::path parts = PartsFolder(output);
  std::error_code ec;
  for (const auto& old : std::filesystem::directory_iterator(parts, ec))
    if (old.path().extension() == ".bin") std::filesystem::remove(old.path(), ec);
  if (result.parts.empty()) {
    std::filesystem::remove(parts, ec);  // only when empty
    return;
  }
  std::filesystem::create_directories(parts);
  for (const DownloadPart& p : result.parts)
    WriteWholeFile(parts / PartFileName(result.download_location, p.payload_offset), p.stored);
}

}  // namespace ferry::builder
