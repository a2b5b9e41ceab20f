// Adding at "Best" on several threads against one: 90 files (each corpus file in ten
// distinct variants) added to an empty archive with all cores, with 2 and with 1, each
// archive compared byte for byte with the one-thread archive. One table after the runs
// gives the seconds and the speed-ups of this same run.
//
// Run: bench/run, or add_bench [--benchmark_filter=...]. QUARVEL_BENCH_DIR names the folder
// for the files and archives (default: a folder below the current one).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/SecondsTable.h"
#include "core/Format.h"
#include "core/Lzss.h"
#include "ops/Adding.h"
#include "ops/Creating.h"
#include "ops/WorkerPool.h"
#include "tests/codec/CorpusFiles.h"

namespace fs = std::filesystem;
using namespace quarvel;

namespace {

// The folder is created on each call, which does nothing when it already exists, so callers can
// write below the returned path at once.
fs::path WorkFolder() {
  const char* dir = std::getenv("QUARVEL_BENCH_DIR");
  fs::path folder = (dir != nullptr ? fs::path(dir) : fs::current_path() / "bench-work") / "add";
  fs::create_directories(folder);
  return folder;
}

// Variant v of a file: rotated by v tenths of its length, so that each variant compresses
// alike but none repeats another's blocks.
std::vector<uint8_t> Variant(const std::vector<uint8_t>& bytes, size_t v) {
  std::vector<uint8_t> out(bytes.size());
  // For 1000 bytes and v = 3 the shift is 300: out[0] takes bytes[300] and out[700] wraps round to
  // bytes[0]. Variant 0 is the file itself. An empty file never enters the loop, so the modulo by
  // its size is not reached.
  const size_t shift = bytes.size() * v / 10;
  for (size_t i = 0; i < bytes.size(); ++i) out[i] = bytes[(i + shift) % bytes.size()];
  return out;
}

// The first call writes the files and later calls return the same list, so every benchmark and the
// table work on the same paths in the same order.
const std::vector<std::string>& NinetyFiles() {
  static const std::vector<std::string> paths = [] {
    std::vector<std::string> made;
    for (const auto& f : test::ReadCorpus(test::CorpusFolder())) {
      for (size_t v = 0; v < 10; ++v) {
        const fs::path path = WorkFolder() / (std::to_string(v) + "_" + f.name);
        // A file found under this name is kept without a look at its contents. After a change to
        // Variant or to the corpus, empty the folder first.
        if (!fs::exists(path)) {
          const std::vector<uint8_t> bytes = Variant(f.bytes, v);
          // The temporary stream is closed at the end of this statement, so the file is complete
          // before anything measures or reads it.
          std::ofstream(path, std::ios::binary)
              .write(reinterpret_cast<const char*>(bytes.data()),
                     static_cast<std::streamsize>(bytes.size()));
        }
        made.push_back(path.string());
      }
    }
    return made;
  }();
  return paths;
}

// A file that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string ArchiveOf(size_t jobs) {
  return (WorkFolder() / ("added_j" + std::to_string(jobs) + ".gzp")).string();
}

// Times only AddFiles. The last iteration's archive stays on disk under the name for its thread
// count, where the runs with other counts read it.
void AddAtBest(benchmark::State& state, size_t jobs) {
  const std::vector<std::string>& files = NinetyFiles();
  const std::string archive = ArchiveOf(jobs);
  uint64_t bytes = 0;
  for (const std::string& f : files) bytes += fs::file_size(f);
  for (auto _ : state) {
    // Done before the clock starts, so that making the empty archive is not counted.
    CreateEmptyArchive(archive);
    const auto start = std::chrono::steady_clock::now();
    AddFiles(
        archive, files, [] { return 0; }, NoStop(), {}, jobs);
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes * state.iterations()));
  // Compared after the loop, outside the measured time, and so only for the archive of the last
  // iteration.
  if (jobs != 1 && FileBytes(archive) != FileBytes(ArchiveOf(1))) {
    state.SkipWithError("the archive differs from the one-thread archive");
  }
}

// The corpus variants one after another, cut at megabytes.
const std::vector<uint8_t>& LargeSource(size_t megabytes) {
  static std::vector<uint8_t> source;
  if (source.empty()) {
    for (const std::string& f : NinetyFiles()) {
      const std::vector<uint8_t> bytes = FileBytes(f);
      source.insert(source.end(), bytes.begin(), bytes.end());
    }
    while (source.size() < (size_t{100} << 20))
      source.insert(source.end(), source.begin(), source.begin() + (source.size() / 3));
  }
  // Each call overwrites this one buffer, so the returned reference shows the requested size only
  // until the next call. The source is filled to at least 100 MiB, which is the largest size that
  // may be asked for.
  static std::vector<uint8_t> cut;
  cut.assign(source.begin(), source.begin() + static_cast<ptrdiff_t>(megabytes << 20));
  return cut;
}

// One source at Best: Compress on the whole, or the encoder in 1 MiB parts on threads.
void OneFile(benchmark::State& state, size_t megabytes, size_t threads) {
  const std::vector<uint8_t> src = LargeSource(megabytes);
  std::vector<uint8_t> whole(CompressRoom(src.size()));
  // The expected stream is made once, before the timing. It and the encoder below must be given
  // the same level, 0, or the streams could not match.
  const size_t m = Compress(src.data(), src.size(), 0, whole.data());
  whole.resize(m);
  for (auto _ : state) {
    std::vector<uint8_t> stream;
    // Room for the expected m bytes is reserved before the clock starts, to keep reallocation out
    // of the time.
    stream.reserve(m + 64);
    const auto start = std::chrono::steady_clock::now();
    // Built inside the timed span, so whatever the encoder's setup costs counts towards the
    // result.
    LzssEncoder encoder(src.size(), 0, threads);
    for (size_t at = 0; at < src.size(); at += size_t{1} << 20) {
      encoder.Feed(src.data() + at, std::min(src.size() - at, size_t{1} << 20), stream);
    }
    encoder.Finish(stream);
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (stream != whole) state.SkipWithError("the stream differs from Compress's");
  }
}

// Looks each time up by the name main registers, such as "one/best/8MiB/threads:1", so the two
// spellings must change together. A time that is not above zero prints -1.0 instead of being
// divided by.
void PrintTable(const bench::SecondsTable& r, size_t all) {
  const std::vector<std::string>& files = NinetyFiles();
  uint64_t bytes = 0;
  for (const std::string& f : files) bytes += fs::file_size(f);
  const double one = r.Get("add/best/jobs:1");
  std::printf(
      "\nAdd %zu files (%.1f MB) at Best to an empty archive; archives byte-identical "
      "to --jobs 1\n",
      files.size(), static_cast<double>(bytes) / 1e6);
  std::printf("%-16s %12s %12s %10s\n", "threads", "seconds", "MB/s", "speed-up");
  for (size_t jobs : {size_t{1}, size_t{2}, all}) {
    // The speed-up is the one-thread time over this one: 60 s against 10 s prints 6.00x.
    const double t = r.Get("add/best/jobs:" + std::to_string(jobs));
    std::printf("%-16zu %12.3f %12.1f %9.2fx\n", jobs, t,
                t > 0 ? static_cast<double>(bytes) / 1e6 / t : -1.0,
                t > 0 && one > 0 ? one / t : -1.0);
  }
  std::printf(
      "\nOne source at Best, fed in 1 MiB parts to the encoder on %zu threads against "
      "1; streams byte-identical to Compress\n",
      all);
  std::printf("%-10s %14s %14s %10s\n", "MiB", "1 thread s", "split s", "speed-up");
  for (size_t mb : {1, 2, 4, 8, 100}) {
    const std::string name = "one/best/" + std::to_string(mb) + "MiB/threads:";
    const double a = r.Get(name + "1");
    const double b = r.Get(name + std::to_string(all));
    std::printf("%-10zu %14.3f %14.3f %9.2fx\n", mb, a, b, a > 0 && b > 0 ? a / b : -1.0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // The final 0 keeps a value already set in the environment.
  setenv("QUARVEL_SOURCE_DIR", QUARVEL_DEFAULT_SOURCE_DIR, 0);
  if (test::CorpusFolder().empty()) {
    std::fprintf(stderr, "corpus not found\n");
    return 1;
  }
  const size_t all = AllCores();
  // One thread first: the others compare their archives with its archive.
  for (size_t jobs : {size_t{1}, size_t{2}, all}) {
    benchmark::RegisterBenchmark(("add/best/jobs:" + std::to_string(jobs)).c_str(),
                                 [jobs](benchmark::State& s) { AddAtBest(s, jobs); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
  }
  for (size_t mb : {1, 2, 4, 8, 100}) {
    for (size_t threads : {size_t{1}, all}) {
      // The lambda copies mb and threads because it runs later, in RunSpecifiedBenchmarks, when
      // the loop variables are gone.
      benchmark::RegisterBenchmark(
          ("one/best/" + std::to_string(mb) + "MiB/threads:" + std::to_string(threads)).c_str(),
          [mb, threads](benchmark::State& s) { OneFile(s, mb, threads); })
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond)
          ->Iterations(mb >= 100 ? 2 : 5);
    }
  }
  // Manual times are reported in place of real time, hence the real clock here.
  bench::SecondsTable reporter(bench::SecondsTable::Clock::Real);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintTable(reporter, all);
  benchmark::Shutdown();
  return 0;
}
