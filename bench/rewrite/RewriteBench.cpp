// The crash-safe Add and Delete against the plain in-place rewrite (the same steps with
// no index copy, no transition index and no syncs) on an archive of about 200 MB of
// many files, with a file copy for scale. Each row is one command on a fresh copy of
// the archive; the table after the run gives the ratios.
//
// Run: build with -DQUARVEL_BENCH=ON, then rewrite_bench [--benchmark_filter=...].
// QUARVEL_BENCH_DIR names the folder for the archives (default: the system's temp).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/File.h"
#include "core/Format.h"
#include "ops/Adding.h"
#include "ops/Deleting.h"
#include "ops/Listing.h"
#include "ops/Rewrite.h"
#include "tests/support/PlainRewrite.h"
#include "view/AddToArchive.h"
#include "view/DeleteRows.h"
#include "view/MemoryWindow.h"
#include "view/Opening.h"

namespace fs = std::filesystem;
using namespace quarvel;

namespace {

// ---------------------------------------------------------------------------
// Fixtures: fixed seeded data, built once
// ---------------------------------------------------------------------------

constexpr int64_t kArchiveBytes = int64_t{200} << 20;
// With 16 files of 1 MiB, one Add appends 16 blocks of 1,048,592 bytes each, 16,777,472 bytes in
// all, before the index.
constexpr int kAddedFiles = 16;
constexpr size_t kAddedFileBytes = size_t{1} << 20;

uint64_t Next(uint64_t& state) {  // splitmix64
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Each 64-bit draw is split into bytes, lowest first. The state belongs to the caller and moves
// on, so consecutive calls give different data while the whole sequence repeats from the same
// seed.
std::vector<uint8_t> Noise(size_t n, uint64_t& state) {
  std::vector<uint8_t> out(n);
  for (size_t i = 0; i < n; i += 8) {
    const uint64_t v = Next(state);
    // The second bound cuts the last draw short when n is not a multiple of 8: for n = 10 the
    // second draw fills only bytes 8 and 9.
    for (size_t k = 0; k < 8 && i + k < n; ++k) out[i + k] = uint8_t(v >> (8 * k));
  }
  return out;
}

struct Fixture {
  fs::path dir;
  std::string pristine;  // the archive, never changed
  std::string work;      // the copy each command runs on
  // Entry names in the order their blocks were written. Gone picks its victims by index here, so
  // that order decides how many blocks a delete has to move.
  std::vector<std::string> names;
  std::vector<std::string> added;  // loose files for Add
};

// Stored blocks of 16 KiB to 496 KiB, so many files and a few big ones.
void WriteArchive(const std::string& path, std::vector<std::string>& names) {
  uint64_t state = 20261222;
  File file = File::Create(path);
  std::vector<IndexEntry> entries;
  // Blocks start right behind the room for the archive header, and position always holds the end
  // of the last block written.
  int64_t position = kArchiveHeaderSize;
  // The size is tested before a block is added, so the blocks can end past 200 MiB by less than
  // one block. That is still far inside the int32_t range the offsets are cast to.
  while (position < kArchiveBytes) {
    // The remainder is 0 to 480, so the factor is 16 to 496; a remainder of 480 gives 496 << 10 =
    // 507,904 bytes.
    const size_t n = size_t(16 + Next(state) % 481) << 10;
    std::vector<uint8_t> block;
    // The packed size counts the 16 header bytes as well as the data: 16,384 bytes of data make a
    // block of 16,400. PlainDelete relies on this when it moves packedSize bytes per entry.
    AppendBlockHeader(block, BlockHeader{int32_t(n + 16), int32_t(n), 0, kMethodStored});
    const std::vector<uint8_t> data = Noise(n, state);
    block.insert(block.end(), data.begin(), data.end());
    file.Seek(position);
    file.Write(block.data(), block.size());
    names.push_back("file" + std::to_string(entries.size()) + ".dat");
    entries.push_back(IndexEntry{int32_t(block.size()), int32_t(n), 0, int32_t(position),
                                 kMethodStored, names.back()});
    position += int64_t(block.size());
  }
  FinishRewrite(file, kSignature, 0, entries);
  file.Close();
}

// Built on the first call and shared by every row afterwards. Measure calls it before its timing
// loop, so the building is not measured.
Fixture& TheFixture() {
  static Fixture f = [] {
    Fixture x;
    const char* base = std::getenv("QUARVEL_BENCH_DIR");
    // The subfolder is appended even to a folder named by the environment, so the removal at the
    // end of main takes only what this program made there.
    x.dir = fs::path(base ? base : fs::temp_directory_path().string()) / "quarvel-rewrite-bench";
    fs::create_directories(x.dir);
    x.pristine = (x.dir / "pristine.gzp").string();
    x.work = (x.dir / "work.gzp").string();
    WriteArchive(x.pristine, x.names);
    uint64_t state = 7;
    for (int i = 0; i < kAddedFiles; ++i) {
      x.added.push_back((x.dir / ("added" + std::to_string(i) + ".raw")).string());
      const std::vector<uint8_t> data = Noise(kAddedFileBytes, state);
      File out = File::Create(x.added.back());
      out.Write(data.data(), data.size());
    }
    return x;
  }();
  return f;
}

// Every command changes its archive, so without this copy the second run would start from the
// first one's result.
void FreshCopy(const Fixture& f) {
  fs::copy_file(f.pristine, f.work, fs::copy_options::overwrite_existing);
  File file = File::Open(f.work, OpenMode::ReadWrite);
  file.Sync();  // the copy's own writes must not land in the measured syncs
}

// ---------------------------------------------------------------------------
// The plain rewrites: the steps as they stand, without any protection
// ---------------------------------------------------------------------------

struct Cost {
  uint64_t bytesWritten = 0;
  uint64_t syncs = 0;
};

struct Opened {
  File file;
  ArchiveHeader header;
  IndexHeader indexHeader;
  std::vector<IndexEntry> entries;
};

// The file position is wherever reading the index left it, so callers must seek before they write.
Opened OpenPlain(const std::string& path) {
  File file = File::Open(path, OpenMode::ReadWrite);
  const ArchiveHeader header = ReadArchiveHeader(file);
  const IndexHeader indexHeader = ReadIndexHeader(file, header.indexOffset);
  std::vector<IndexEntry> entries = ReadIndex(file, indexHeader);
  return Opened{std::move(file), header, indexHeader, std::move(entries)};
}

// Expects the entries in their final state, with the file positioned behind the last block. The
// cost it returns leaves out the blocks; the callers add those.
Cost FinishPlain(Opened& a, bool sync) {
  const int64_t indexAt = a.file.Position();
  FinishRewrite(a.file, a.header.signature, a.indexHeader.preservedWord, a.entries);
  Cost cost{uint64_t(EncodedIndexSize(a.entries)) + 8, 0};
  (void)indexAt;
  if (sync) {
    a.file.Sync();
    cost.syncs = 1;
  }
  a.file.Close();
  return cost;
}

// New blocks from the old indexOffset on, stored (the benchmark adds at "None").
Cost PlainAdd(const std::string& path, const std::vector<std::string>& files, bool sync) {
  Opened a = OpenPlain(path);
  // The first new block overwrites the old index, which by now exists only in memory. This is the
  // exposure the plain variant accepts.
  a.file.Seek(a.header.indexOffset);
  uint64_t written = 0;
  for (const std::string& name : files) {
    File in = File::Open(name, OpenMode::ReadOnly);
    const size_t n = size_t(in.Size());
    std::vector<uint8_t> block;
    AppendBlockHeader(block, BlockHeader{int32_t(n + 16), int32_t(n), 0, kMethodStored});
    // Makes room behind the header so the file's bytes are read straight into place and the whole
    // block goes out in one write.
    block.resize(16 + n);
    in.Read(block.data() + 16, n);
    // Must be taken before the write, which moves the position past the block.
    const int32_t start = int32_t(a.file.Position());
    a.file.Write(block.data(), block.size());
    written += block.size();
    a.entries.push_back(IndexEntry{int32_t(n + 16), int32_t(n), 0, start, kMethodStored,
                                   fs::path(name).filename().string()});
  }
  Cost cost = FinishPlain(a, sync);
  cost.bytesWritten += written;
  return cost;
}

// Kept blocks moved down one at a time in ascending order of position.
Cost PlainDelete(const std::string& path, const std::vector<std::string>& gone, bool sync) {
  Opened a = OpenPlain(path);
  std::erase_if(a.entries, [&](const IndexEntry& e) {
    return std::find(gone.begin(), gone.end(), e.name) != gone.end();
  });
  // These pointers reach into a.entries, so nothing may be added to or removed from it from here
  // on. Sorting them leaves the index order alone, while new offsets still land in the entries
  // that get encoded.
  std::vector<IndexEntry*> order;
  for (IndexEntry& e : a.entries) order.push_back(&e);
  // In ascending order the target never lies beyond the source, so a write cannot hit a block
  // still to be read. With blocks of 100, 50 and 70 bytes and the second one gone, the third moves
  // from 150 to 100 behind the header.
  std::stable_sort(order.begin(), order.end(),
                   [](auto* x, auto* y) { return x->startOffset < y->startOffset; });
  std::vector<uint8_t> block;
  int64_t position = kArchiveHeaderSize;
  uint64_t written = 0;
  for (IndexEntry* e : order) {
    // The whole block is buffered before it is written, so source and target may overlap. Blocks
    // ahead of the first gap are written back to the same place and count as written too.
    block.resize(size_t(e->packedSize));
    a.file.Seek(e->startOffset);
    a.file.Read(block.data(), block.size());
    a.file.Seek(position);
    a.file.Write(block.data(), block.size());
    e->startOffset = int32_t(position);
    position += e->packedSize;
    written += block.size();
  }
  // When no entry is kept the loop never moves the file, and this seek alone puts the position
  // right behind the archive header.
  a.file.Seek(position);
  Cost cost = FinishPlain(a, sync);
  cost.bytesWritten += written;
  return cost;
}

// ---------------------------------------------------------------------------
// Recording: the fastest run of each row, for the table of ratios
// ---------------------------------------------------------------------------

struct Result {
  // Larger than any real run, so the first measurement always replaces it.
  double seconds = 1e30;
  Cost cost;
};
std::map<std::string, Result>& Results() {
  static std::map<std::string, Result> results;
  return results;
}

template <typename Command>
void Measure(benchmark::State& state, const std::string& row, Command command) {
  const Fixture& f = TheFixture();
  for (auto _ : state) {
    // Only the command lies between the two clock readings; the copy and its sync stay out of the
    // reported time.
    state.PauseTiming();
    FreshCopy(f);
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    const Cost cost = command(f);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(s);
    Result& r = Results()[row];
    // Time and cost are replaced together, so the bytes and syncs shown belong to the fastest run.
    if (s < r.seconds) r = Result{s, cost};
  }
  const Cost cost = Results()[row].cost;
  state.counters["MB_written"] = double(cost.bytesWritten) / 1e6;
  state.counters["syncs"] = double(cost.syncs);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(cost.bytesWritten));
}

// Must be called straight after the command, before another rewrite can change the statistics; the
// two figures are copied out.
Cost SafeCost() {
  const RewriteStats& s = LastRewriteStats();
  return Cost{s.bytesWritten, s.syncs};
}

// Rows to delete in each case.
std::vector<std::string> Gone(const Fixture& f, const std::string& which) {
  // A case name that matches neither test leaves the list empty, so nothing would be deleted.
  std::vector<std::string> gone;
  if (which == "first") gone.push_back(f.names[1]);  // near the start: nearly all moves
  if (which == "every_other") {
    // Takes indices 0, 2, 4 and so on, so the very first block goes and every kept block has to
    // move.
    for (size_t i = 0; i < f.names.size(); i += 2) gone.push_back(f.names[i]);
  }
  return gone;
}

Cost SafeDelete(const Fixture& f, const std::vector<std::string>& gone) {
  MemoryWindow window;
  Session session;
  GZPOpenMain(window, session, f.work);
  // Each row is set either way, so the selection is exactly the given names, whatever order the
  // rows are in.
  for (size_t i = 0; i < window.RowCount(); ++i) {
    window.SetSelected(i,
                       std::find(gone.begin(), gone.end(), window.RowAt(i).Name()) != gone.end());
  }
  Delete1Click(window, session, NoStop());
  return SafeCost();
}

Cost SafeAdd(const Fixture& f) {
  MemoryWindow window;
  window.SetCompressionLevel(3);
  Session session;
  // The path is set directly, without GZPOpenMain, so no listing is made before the add.
  session.ArchivePath = f.work;
  GZPAddExecute(window, session, f.added, NoStop());
  return SafeCost();
}

// Listing again, as both commands end.
void ListAgain(const Fixture& f) {
  MemoryWindow window;
  Session session;
  GZPOpenMain(window, session, f.work);
}

void BM_Copy(benchmark::State& state) {
  Measure(state, "copy", [](const Fixture& f) {
    File in = File::Open(f.pristine, OpenMode::ReadOnly);
    File out = File::Create((f.dir / "copy.gzp").string());
    std::vector<uint8_t> buffer(size_t{1} << 20);
    const int64_t size = in.Size();
    // The last piece is cut to what remains: 2.5 MiB is copied as 1, 1 and 0.5 MiB. An empty file
    // skips the loop.
    for (int64_t done = 0; done < size;) {
      const size_t n = size_t(std::min<int64_t>(int64_t(buffer.size()), size - done));
      in.Read(buffer.data(), n);
      out.Write(buffer.data(), n);
      done += int64_t(n);
    }
    // The sync is inside the measured time, so this row compares with the variants that sync.
    out.Sync();
    return Cost{uint64_t(size), 1};
  });
}

// The variant indexes the names below and must be 0, 1 or 2. The row name built from it, such as
// "delete first plain+sync", is the key PrintRatios looks up, so both must change together.
void BM_Delete(benchmark::State& state, const std::string& which, int variant) {
  const char* names[] = {"plain", "plain+sync", "safe"};
  Measure(state, "delete " + which + " " + names[variant], [&](const Fixture& f) {
    const std::vector<std::string> gone = Gone(f, which);
    if (variant == 2) return SafeDelete(f, gone);
    const Cost cost = PlainDelete(f.work, gone, variant == 1);
    ListAgain(f);
    return cost;
  });
}

// Follows BM_Delete, with row names such as "add safe". The plain variants list the archive inside
// the measured command.
void BM_Add(benchmark::State& state, int variant) {
  const char* names[] = {"plain", "plain+sync", "safe"};
  Measure(state, std::string("add ") + names[variant], [&](const Fixture& f) {
    if (variant == 2) return SafeAdd(f);
    const Cost cost = PlainAdd(f.work, f.added, variant == 1);
    ListAgain(f);
    return cost;
  });
}

void PrintRatios() {
  auto& r = Results();
  std::printf("\nSafety cost (fastest run of each row; ratios safe / plain):\n");
  std::printf("%-22s %9s %9s %12s %12s %8s %8s\n", "case", "plain s", "safe s", "time ratio",
              "vs +sync", "MB ratio", "syncs");
  for (const std::string c : {"delete first", "delete every_other", "add"}) {
    // A filter can leave out some variants. Without this check, operator[] would insert an empty
    // result and the ratios would be built from its 1e30 seconds.
    if (!r.count(c + " safe") || !r.count(c + " plain") || !r.count(c + " plain+sync")) continue;
    const Result& safe = r[c + " safe"];
    const Result& plain = r[c + " plain"];
    const Result& synced = r[c + " plain+sync"];
    // Ratios above 1 mean the safe command costs more: 0.6 s against 0.5 s prints 1.20.
    std::printf("%-22s %9.3f %9.3f %12.2f %12.2f %8.2f %8llu\n", c.c_str(), plain.seconds,
                safe.seconds, safe.seconds / plain.seconds, safe.seconds / synced.seconds,
                double(safe.cost.bytesWritten) / double(plain.cost.bytesWritten),
                static_cast<unsigned long long>(safe.cost.syncs));
  }
  if (r.count("copy")) {
    std::printf("copy of the archive with one sync: %.3f s\n", r["copy"].seconds);
  }
}

}  // namespace

// Manual time makes the library use the seconds Measure sets. The fixed count gives each row three
// runs to take the fastest from.
BENCHMARK(BM_Copy)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Delete, first_plain, "first", 0)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Delete, first_plain_sync, "first", 1)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Delete, first_safe, "first", 2)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Delete, every_other_plain, "every_other", 0)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Delete, every_other_plain_sync, "every_other", 1)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Delete, every_other_safe, "every_other", 2)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Add, plain, 0)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Add, plain_sync, 1)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Add, safe, 2)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Initialize has already removed the flags it knows, so whatever is left is a mistake; leaving
  // here comes before any archive is built.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintRatios();
  std::error_code ec;
  // The error code overload keeps a failed removal from throwing, so the finished run still
  // returns 0.
  fs::remove_all(TheFixture().dir, ec);
  return 0;
}
