// The operations whose cost grows with the archive: listing into the window, merging ten
// archives and sorting by every column at three sizes ten times apart, extracting,
// streaming (extract -O), verifying and deleting at two, beside `cp` of the same bytes in the same
// folder; extracting 100,000 small files beside `tar -xf` of the same files, and the corpus files
// made at best (one 200 MB entry, 90 files) beside `cp` and `cp -r` of them. After the runs one
// table gives the seconds, the growth from each size to the next, and the speed against the peers.
//
// Run: bench/run, or ops_bench [--benchmark_filter=...]. QUARVEL_BENCH_DIR names the folder
// for the archives (default: a folder below the current one); it should be on the disk to
// measure. With the window built, listing, merging and sorting go through the real main
// window (offscreen) and its list model; otherwise through MemoryWindow.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "bench/SecondsTable.h"
#include "core/Format.h"
#include "core/Lzss.h"
#include "ops/Deleting.h"
#include "ops/Extracting.h"
#include "ops/Listing.h"
#include "ops/MultiSource.h"
#include "ops/Streaming.h"
#include "ops/Verifying.h"
#include "ops/WorkerPool.h"
#include "tests/codec/CorpusFiles.h"
#include "view/DeleteRows.h"
#include "view/ExtractRows.h"
#include "view/MemoryWindow.h"
#include "view/Opening.h"
#include "view/Sorting.h"

#if QUARVEL_BENCH_WITH_UI
#include <QApplication>

#include "ui/GZPMain.h"
#endif

namespace fs = std::filesystem;
using namespace quarvel;

namespace {

// ---------------------------------------------------------------------------------------------
// Fixtures: archives written once, from fixed seeds
// ---------------------------------------------------------------------------------------------

uint64_t Next(uint64_t& state) {  // splitmix64
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

fs::path WorkFolder() {
  const char* dir = std::getenv("QUARVEL_BENCH_DIR");
  fs::path folder = dir != nullptr ? fs::path(dir) : fs::current_path() / "ops-bench-work";
  fs::create_directories(folder);
  return folder;
}

// A file name of the kind games ship: a stem, a number and an extension, in mixed order.
std::string EntryName(uint64_t& state, size_t i) {
  static const char* stems[] = {"tex_", "snd_", "map_", "obj_", "ui_", "fx_"};
  static const char* extensions[] = {".tga", ".wav", ".gbs", ".txt", ".bin"};
  const uint64_t r = Next(state);
  return std::string(stems[r % 6]) + std::to_string((r >> 8) % 1000000) + "_" + std::to_string(i) +
         extensions[(r >> 40) % 5];
}

// Writes an archive of stored blocks as this program lays it out: header, blocks from offset
// 8 in entry order, index.
void WriteArchive(const fs::path& path, const std::vector<std::string>& names, size_t bytesPerEntry,
                  uint64_t seed) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::vector<uint8_t> header;
  std::vector<IndexEntry> entries;
  std::vector<uint8_t> block;
  std::vector<uint8_t> data(bytesPerEntry);
  uint64_t state = seed;
  int64_t offset = kArchiveHeaderSize;
  out.write(std::string(8, '\0').data(), 8);  // the header, written last
  for (const std::string& name : names) {
    for (size_t k = 0; k < data.size(); k += 8) {
      const uint64_t v = Next(state);
      std::memcpy(data.data() + k, &v, std::min<size_t>(8, data.size() - k));
    }
    IndexEntry e;
    e.packedSize = static_cast<int32_t>(kBlockHeaderSize + bytesPerEntry);
    e.originalSize = static_cast<int32_t>(bytesPerEntry);
    e.fileDate = 0x5A8C6B21u + static_cast<uint32_t>(Next(state) % 5000);
    e.startOffset = static_cast<int32_t>(offset);
    e.method = kMethodStored;
    e.name = name;
    block.clear();
    AppendBlockHeader(block, BlockHeader{e.packedSize, e.originalSize,
                                         static_cast<int32_t>(e.fileDate), kMethodStored});
    block.insert(block.end(), data.begin(), data.end());
    out.write(reinterpret_cast<const char*>(block.data()),
              static_cast<std::streamsize>(block.size()));
    offset += e.packedSize;
    entries.push_back(std::move(e));
  }
  const std::vector<uint8_t> index = EncodeIndex(0, entries);
  out.write(reinterpret_cast<const char*>(index.data()),
            static_cast<std::streamsize>(index.size()));
  out.seekp(0);
  AppendArchiveHeader(header, ArchiveHeader{kSignature, static_cast<int32_t>(offset)});
  out.write(reinterpret_cast<const char*>(header.data()), 8);
}

std::vector<std::string> Names(size_t count, uint64_t seed) {
  uint64_t state = seed;
  std::vector<std::string> names;
  for (size_t i = 0; i < count; ++i) names.push_back(EntryName(state, i));
  return names;
}

// An archive of `entries` small files, made on first use.
std::string ListArchive(size_t entries) {
  const fs::path path = WorkFolder() / ("list_" + std::to_string(entries) + ".gzp");
  if (!fs::exists(path)) WriteArchive(path, Names(entries, entries), 64, 7);
  return path.string();
}

// Ten archives of `entries` each; a fifth of each one's names also occur in the others.
std::vector<std::string> MergeArchives(size_t entries) {
  std::vector<std::string> paths;
  const std::vector<std::string> shared = Names(entries / 5, 99);
  for (int a = 0; a < 10; ++a) {
    std::string file = "merge_";
    file += std::to_string(entries);
    file += '_';
    file += std::to_string(a);
    file += ".gzp";
    const fs::path path = WorkFolder() / file;
    if (!fs::exists(path)) {
      std::vector<std::string> names = Names(entries - shared.size(), 1000 + a);
      const std::string prefix = 'a' + std::to_string(a);
      for (auto& name : names) name.insert(0, prefix);
      names.insert(names.end(), shared.begin(), shared.end());
      WriteArchive(path, names, 32, a);
    }
    paths.push_back(path.string());
  }
  return paths;
}

// An archive of about `megabytes` MB of 256 KiB files, for extraction and deletion.
std::string BigArchive(size_t megabytes) {
  const fs::path path = WorkFolder() / ("big_" + std::to_string(megabytes) + "MB.gzp");
  const size_t fileBytes = 256 * 1024;
  if (!fs::exists(path)) {
    WriteArchive(path, Names(megabytes * 1000 * 1000 / fileBytes, megabytes), fileBytes, 3);
  }
  return path.string();
}

// The same bytes (about 111 MB) held in `entries` entries, for the delete that moves them.
constexpr size_t kSameBytesTotal = 111 * 1000 * 1000;
std::string SameBytesArchive(size_t entries) {
  const fs::path path = WorkFolder() / ("same_bytes_" + std::to_string(entries) + ".gzp");
  if (!fs::exists(path)) {
    WriteArchive(path, Names(entries, entries + 5), kSameBytesTotal / entries - kBlockHeaderSize,
                 5);
  }
  return path.string();
}

// Writes files, each compressed at best where that pays, as an archive this program lays out.
void WriteBestArchive(const fs::path& path, const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(folder)) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(std::string(8, '\0').data(), 8);  // the header, written last
  std::vector<IndexEntry> entries;
  int64_t offset = kArchiveHeaderSize;
  for (const fs::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> data(std::istreambuf_iterator<char>(in), {});
    LzssEncoder encoder(data.size(), 0, AllCores());
    std::vector<uint8_t> stream;
    encoder.Feed(data.data(), data.size(), stream);
    const bool pays = encoder.Finish(stream) < data.size();
    const std::vector<uint8_t>& payload = pays ? stream : data;
    IndexEntry e;
    e.packedSize = static_cast<int32_t>(kBlockHeaderSize + payload.size());
    e.originalSize = static_cast<int32_t>(data.size());
    e.startOffset = static_cast<int32_t>(offset);
    e.method = pays ? kMethodCompressed : kMethodStored;
    e.name = file.filename().string();
    std::vector<uint8_t> block;
    AppendBlockHeader(block, BlockHeader{e.packedSize, e.originalSize, 0, e.method});
    block.insert(block.end(), payload.begin(), payload.end());
    out.write(reinterpret_cast<const char*>(block.data()),
              static_cast<std::streamsize>(block.size()));
    offset += e.packedSize;
    entries.push_back(std::move(e));
  }
  const std::vector<uint8_t> index = EncodeIndex(0, entries);
  out.write(reinterpret_cast<const char*>(index.data()),
            static_cast<std::streamsize>(index.size()));
  out.seekp(0);
  std::vector<uint8_t> header;
  AppendArchiveHeader(header, ArchiveHeader{kSignature, static_cast<int32_t>(offset)});
  out.write(reinterpret_cast<const char*>(header.data()), 8);
}

// The corpus files made into `kind`: "one" a single file of 200 MB repeating them all,
// "ninety" ten variants of each (a line in front naming the variant). A folder of those
// files and an archive of them at best, made on first use; empty without the corpus.
struct CorpusFixture {
  fs::path folder;
  std::string archive;
};
CorpusFixture CorpusFiles(const std::string& kind) {
  const fs::path folder = WorkFolder() / ("corpus_" + kind);
  const fs::path archive = WorkFolder() / ("corpus_" + kind + ".gzp");
  if (fs::exists(archive)) return {folder, archive.string()};
  const fs::path corpus = quarvel::test::CorpusFolder();
  if (corpus.empty()) return {};
  const std::vector<quarvel::test::CorpusFile> files = quarvel::test::ReadCorpus(corpus);
  fs::create_directories(folder);
  if (kind == "one") {
    std::ofstream out(folder / "corpus_200MB.bin", std::ios::binary);
    for (size_t written = 0; written < 200 * 1000 * 1000;) {
      for (const auto& f : files) {
        const size_t n = std::min(f.bytes.size(), 200 * 1000 * 1000 - written);
        out.write(reinterpret_cast<const char*>(f.bytes.data()), static_cast<std::streamsize>(n));
        written += n;
      }
    }
  } else {
    for (int v = 0; v < 10; ++v) {
      for (const auto& f : files) {
        std::string name = "v";
        name += std::to_string(v);
        name += '_';
        name += f.name;
        std::ofstream out(folder / name, std::ios::binary);
        out << "variant " << v << "\n";
        out.write(reinterpret_cast<const char*>(f.bytes.data()),
                  static_cast<std::streamsize>(f.bytes.size()));
      }
    }
  }
  WriteBestArchive(archive, folder);
  return {folder, archive.string()};
}

// The files of the 100,000-entry archive, extracted once, and a tar of them for tar -xf.
std::string FilesTar() {
  const fs::path tar = WorkFolder() / "list_100000.tar";
  if (fs::exists(tar)) return tar.string();
  const fs::path folder = WorkFolder() / "list_100000_files";
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string path = ListArchive(100000);
  std::vector<EntryToExtract> entries;
  const std::vector<IndexEntry> listed = ListEntries(path).entries;
  for (size_t i = 0; i < listed.size(); ++i) entries.push_back({path, ChosenOf(listed[i], i)});
  ExtractReport report;
  ExtractEntries(entries, ExtractOptions{folder.string(), true, true}, report, NoStop());
  const std::string command = "tar -cf '" + tar.string() + "' -C '" + folder.string() + "' .";
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "tar -cf failed\n");
  fs::remove_all(folder);
  return tar.string();
}

// ---------------------------------------------------------------------------------------------
// The window
// ---------------------------------------------------------------------------------------------

#if QUARVEL_BENCH_WITH_UI
std::unique_ptr<ui::TGZPMainWindow> g_mainWindow;
#endif
std::unique_ptr<MemoryWindow> g_memoryWindow;

Window& TheWindow() {
#if QUARVEL_BENCH_WITH_UI
  if (g_mainWindow) return *g_mainWindow;
#endif
  if (!g_memoryWindow) g_memoryWindow = std::make_unique<MemoryWindow>();
  return *g_memoryWindow;
}

const char* WindowKind() {
#if QUARVEL_BENCH_WITH_UI
  if (g_mainWindow) return "the main window (offscreen) and its FileListModel";
#endif
  return "MemoryWindow";
}

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

template <typename F>
double Timed(F&& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return Seconds(std::chrono::steady_clock::now() - start);
}

// cp of a file into the work folder, as the shell does it; with sync, the copy is also
// flushed to the disk, as a rewrite that survives a power cut must flush its own.
double TimedCp(const std::string& from, bool sync = false) {
  const std::string to = (WorkFolder() / "cp_copy.bin").string();
  fs::remove(to);
  std::string command = "cp '";
  command += from;
  command += "' '";
  command += to;
  command += "'";
  if (sync) command += " && sync '" + to + "'";
  double seconds = Timed([&] {
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "cp failed\n");
  });
  fs::remove(to);
  return seconds;
}

// ---------------------------------------------------------------------------------------------
// Benchmarks
// ---------------------------------------------------------------------------------------------

void List(benchmark::State& state, size_t entries) {
  const std::string path = ListArchive(entries);
  Session session;
  for (auto _ : state) {
    state.SetIterationTime(Timed([&] { GZPOpenMain(TheWindow(), session, path); }));
  }
  if (TheWindow().RowCount() != entries) state.SkipWithError("listing gave a wrong count");
}

// Each of the ten archives holds `entries`, a fifth of them under the shared names, so the
// merged list shows 8.2 rows per archive's entries.
constexpr size_t MergedEntriesFor(size_t rows) {
  return rows * 5 / 41;
}

void Merge(benchmark::State& state, size_t rows) {
  const size_t entries = MergedEntriesFor(rows);
  const std::vector<std::string> paths = MergeArchives(entries);
  Session session;
  for (auto _ : state) {
    state.SetIterationTime(Timed([&] { GZPMultiSourceExecute(TheWindow(), session, paths); }));
  }
  const size_t shared = entries / 5;
  if (TheWindow().RowCount() != 10 * (entries - shared) + shared) {
    state.SkipWithError("merging gave a wrong count");
  }
}

// Sorting by one column from the listing's order: the rows are listed again between runs.
void Sort(benchmark::State& state, size_t entries, int column) {
  const std::string path = ListArchive(entries);
  Session session;
  for (auto _ : state) {
    GZPOpenMain(TheWindow(), session, path);
    const int32_t code = 2 * column + 2;
    state.SetIterationTime(Timed([&] { TheWindow().SortRowsByCode(code); }));
  }
}

void Extract(benchmark::State& state, const std::string& path) {
  const fs::path folder = WorkFolder() / "extracted";
  Session session;
  GZPOpenMain(TheWindow(), session, path);
  ExtractOptions options;
  options.folder = folder.string();
  options.allFiles = true;
  options.overwrite = true;
  for (auto _ : state) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    state.SetIterationTime(Timed([&] { ExtractRows(TheWindow(), options, NoStop()); }));
  }
  fs::remove_all(folder);
}

// Every entry of the archive handed to a sink that counts the bytes, as extract -O writes
// them to standard output.
void StreamAll(benchmark::State& state, const std::string& path) {
  std::vector<EntryToExtract> entries;
  uint64_t expected = 0;
  const std::vector<IndexEntry> listed = ListEntries(path).entries;
  for (size_t i = 0; i < listed.size(); ++i) {
    entries.push_back({path, ChosenOf(listed[i], i)});
    expected += static_cast<uint64_t>(listed[i].originalSize);
  }
  uint64_t bytes = 0;
  EntrySink sink;
  sink.bytes = [&](const uint8_t*, size_t n) { bytes += n; };
  for (auto _ : state) {
    bytes = 0;
    state.SetIterationTime(Timed([&] {
      if (!StreamEntries(entries, sink, NoStop()).Ok()) state.SkipWithError("streaming failed");
    }));
  }
  if (bytes != expected) state.SkipWithError("streaming gave a wrong byte count");
}

void Verify(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    state.SetIterationTime(Timed([&] {
      if (VerifyArchive(path).problemCount != 0) state.SkipWithError("problems found");
    }));
  }
}

// Deleting the first entry of a fresh copy: every other block moves.
void DeleteFirst(benchmark::State& state, const std::string& pristine) {
  const std::string work = (WorkFolder() / "delete_work.gzp").string();
  Session session;
  for (auto _ : state) {
    fs::copy_file(pristine, work, fs::copy_options::overwrite_existing);
    GZPOpenMain(TheWindow(), session, work);
    TheWindow().SetSelected(0, true);
    state.SetIterationTime(Timed([&] { Delete1Click(TheWindow(), session, NoStop()); }));
  }
  fs::remove(work);
}

// The delete itself, as gzp delete runs it, without the window's listing before and after.
void DeleteFirstEntry(benchmark::State& state, const std::string& pristine) {
  const std::string work = (WorkFolder() / "delete_work.gzp").string();
  for (auto _ : state) {
    fs::copy_file(pristine, work, fs::copy_options::overwrite_existing);
    const IndexEntry first = ListEntries(work).entries.at(0);
    const ChosenEntry chosen{0, first.name, first.startOffset, first.packedSize,
                             first.originalSize};
    state.SetIterationTime(Timed([&] { DeleteEntries(work, {chosen}, NoStop()); }));
  }
  fs::remove(work);
}

void Delete(benchmark::State& state, size_t megabytes) {
  DeleteFirst(state, BigArchive(megabytes));
}

void Cp(benchmark::State& state, size_t megabytes, bool sync) {
  const std::string path = BigArchive(megabytes);
  for (auto _ : state) state.SetIterationTime(TimedCp(path, sync));
}

// A shell command into a fresh folder, as a user runs it: the folder is made before the
// clock starts and removed after it stops.
void PeerIntoFreshFolder(benchmark::State& state, const std::string& before,
                         const std::string& after) {
  const fs::path folder = WorkFolder() / "peer";
  for (auto _ : state) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string command = before + " '" + folder.string() + "'" + after;
    state.SetIterationTime(Timed([&] {
      if (std::system(command.c_str()) != 0) state.SkipWithError("the peer failed");
    }));
  }
  fs::remove_all(folder);
}

// Extracting every entry of an archive of the corpus files made at best, as gzp extract
// does, into a fresh folder.
void ExtractCorpus(benchmark::State& state, const std::string& kind) {
  const CorpusFixture fixture = CorpusFiles(kind);
  if (fixture.archive.empty()) return state.SkipWithError("no corpus");
  std::vector<EntryToExtract> entries;
  const std::vector<IndexEntry> listed = ListEntries(fixture.archive).entries;
  for (size_t i = 0; i < listed.size(); ++i) {
    entries.push_back({fixture.archive, ChosenOf(listed[i], i)});
  }
  const fs::path folder = WorkFolder() / "extracted";
  for (auto _ : state) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    ExtractReport report;
    state.SetIterationTime(Timed([&] {
      ExtractEntries(entries, ExtractOptions{folder.string(), true, false}, report, NoStop());
    }));
  }
  fs::remove_all(folder);
}

void CopyCorpus(benchmark::State& state, const std::string& kind) {
  const CorpusFixture fixture = CorpusFiles(kind);
  if (fixture.archive.empty()) return state.SkipWithError("no corpus");
  if (kind == "one") {
    PeerIntoFreshFolder(state, "cp '" + (fixture.folder / "corpus_200MB.bin").string() + "'", "");
  } else {
    PeerIntoFreshFolder(state, "cp -r '" + fixture.folder.string() + "'", "");
  }
}

// ---------------------------------------------------------------------------------------------
// The table
// ---------------------------------------------------------------------------------------------

std::string SecondsCell(double s) {
  char text[32];
  if (s < 0) return "-";
  std::snprintf(text, sizeof text, "%.5f s", s);  // the small sizes take tenths of a millisecond
  return text;
}

std::string RatioCell(double r) {
  char text[32];
  if (r < 0) return "-";
  std::snprintf(text, sizeof text, "%.2fx", r);
  return text;
}

// Seconds at three sizes, each ten times the one before, and the growth of each step: the
// first step also shows a list leaving the processor's caches, the second what ten times the
// stated sizes costs.
void GrowthRow(const bench::SecondsTable& r, const std::string& what, const std::string& prefix,
               const std::array<size_t, 3>& sizes) {
  double s[3];
  for (size_t i = 0; i < 3; ++i) s[i] = r.Get(prefix + std::to_string(sizes[i]));
  auto growth = [](double a, double b) { return RatioCell(a > 0 && b > 0 ? b / a : -1); };
  std::printf("%-34s %11s %11s %11s %9s %9s\n", what.c_str(), SecondsCell(s[0]).c_str(),
              SecondsCell(s[1]).c_str(), SecondsCell(s[2]).c_str(), growth(s[0], s[1]).c_str(),
              growth(s[1], s[2]).c_str());
}

void CpRow(const bench::SecondsTable& r, const std::string& what, const std::string& op,
           size_t megabytes) {
  const std::string size = std::to_string(megabytes) + "MB";
  const double t = r.Get(op + "/" + size);
  const double cp = r.Get("cp/" + size);
  const double cpSync = r.Get("cp+sync/" + size);
  const double mb = static_cast<double>(fs::file_size(BigArchive(megabytes))) / 1e6;
  char text[200];
  std::snprintf(text, sizeof text, "%-40s %12s %9.0f MB/s  cp %9.0f MB/s  %s of cp  %s of cp+sync",
                what.c_str(), SecondsCell(t).c_str(), t > 0 ? mb / t : -1.0,
                cp > 0 ? mb / cp : -1.0, RatioCell(t > 0 && cp > 0 ? cp / t : -1).c_str(),
                RatioCell(t > 0 && cpSync > 0 ? cpSync / t : -1).c_str());
  std::puts(text);
}

// Rows of the listed, merged and sorted lists.
constexpr std::array<size_t, 3> kListSizes = {10000, 100000, 1000000};
constexpr const char* kColumns[] = {"Name", "Type",           "Source",
                                    "Size", "Packed Size",    "Compression",
                                    "Date", "FullSourcePath", "Startpos"};

void PrintTable(const bench::SecondsTable& r) {
  std::printf("\nOperations (window: %s; folder %s)\n", WindowKind(), WorkFolder().c_str());
  std::printf("%-34s %11s %11s %11s %9s %9s\n", "", "10,000", "100,000", "1,000,000", "growth",
              "growth");
  GrowthRow(r, "list entries", "list/", kListSizes);
  GrowthRow(r, "merge 10 archives", "merge/", kListSizes);
  for (int c = 0; c < 9; ++c) {
    GrowthRow(r, std::string("sort rows by ") + kColumns[c],
              "sort/" + std::string(kColumns[c]) + "/", kListSizes);
  }
  for (size_t mb : {20, 200}) {
    CpRow(r, "extract all, " + std::to_string(mb) + " MB", "extract", mb);
    CpRow(r, "stream all (extract -O), " + std::to_string(mb) + " MB", "stream", mb);
    CpRow(r, "verify, " + std::to_string(mb) + " MB", "verify", mb);
    CpRow(r, "delete first entry, " + std::to_string(mb) + " MB", "delete", mb);
  }
  const double files = r.Get("extract/100000files");
  const double tar = r.Get("tar -xf/100000files");
  std::printf("%-40s %12s %9.0f files/s  tar -xf %12s  %s of tar -xf\n",
              "extract all, 100,000 files of 64 bytes", SecondsCell(files).c_str(),
              files > 0 ? 100000 / files : -1.0, SecondsCell(tar).c_str(),
              RatioCell(files > 0 && tar > 0 ? files / tar : -1).c_str());
  for (const auto& [kind, what, peer] :
       {std::tuple{"one", "extract one 200 MB entry at best", "cp"},
        std::tuple{"ninety", "extract 90 corpus files at best", "cp -r"}}) {
    const double t = r.Get(std::string("extract/corpus_") + kind);
    const double p = r.Get(std::string(peer) + "/corpus_" + kind);
    std::printf("%-40s %12s  %-5s %12s  %s of %s\n", what, SecondsCell(t).c_str(), peer,
                SecondsCell(p).c_str(), RatioCell(t > 0 && p > 0 ? t / p : -1).c_str(), peer);
  }
  const double streamed = r.Get("stream/100000files");
  std::printf("%-40s %12s %9.0f entries/s  %s of extract\n",
              "stream all (extract -O), 100,000 entries", SecondsCell(streamed).c_str(),
              streamed > 0 ? 100000 / streamed : -1.0,
              RatioCell(streamed > 0 && files > 0 ? files / streamed : -1).c_str());
  const double many = r.Get("delete/100000entries");
  const double few = r.Get("delete/100entries");
  std::printf("%-58s %12s  %12s (100 entries)  %s of the 100-entry time\n",
              "delete first entry (no window), 111 MB in 100,000 entries",
              SecondsCell(many).c_str(), SecondsCell(few).c_str(),
              RatioCell(many > 0 && few > 0 ? many / few : -1).c_str());
}

void Register(const std::string& name, std::function<void(benchmark::State&)> fn, int iterations) {
  auto* b = benchmark::RegisterBenchmark(name.c_str(), [fn](benchmark::State& s) { fn(s); });
  b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(iterations);
}

}  // namespace

int main(int argc, char** argv) {
#if QUARVEL_BENCH_WITH_UI
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  g_mainWindow = std::make_unique<ui::TGZPMainWindow>();
#endif
  benchmark::Initialize(&argc, argv);
  setenv("QUARVEL_SOURCE_DIR", QUARVEL_DEFAULT_SOURCE_DIR, 0);
  for (size_t n : kListSizes) {
    Register(
        "list/" + std::to_string(n), [n](benchmark::State& s) { List(s, n); }, 5);
  }
  for (size_t n : kListSizes) {
    Register(
        "merge/" + std::to_string(n), [n](benchmark::State& s) { Merge(s, n); }, 5);
  }
  for (int c = 0; c < 9; ++c) {
    for (size_t n : kListSizes) {
      Register(
          "sort/" + std::string(kColumns[c]) + "/" + std::to_string(n),
          [n, c](benchmark::State& s) { Sort(s, n, c); }, 3);
    }
  }
  // Many small files: what each file costs beyond its bytes (its creation and rename).
  Register(
      "extract/100000files", [](benchmark::State& s) { Extract(s, ListArchive(100000)); }, 3);
  Register(
      "tar -xf/100000files",
      [](benchmark::State& s) { PeerIntoFreshFolder(s, "tar -xf '" + FilesTar() + "' -C", ""); },
      3);
  Register(
      "stream/100000files", [](benchmark::State& s) { StreamAll(s, ListArchive(100000)); }, 3);
  // Decoding on every core against copying the same bytes, each run beside its peer.
  for (const std::string kind : {"one", "ninety"}) {
    Register(
        "extract/corpus_" + kind, [kind](benchmark::State& s) { ExtractCorpus(s, kind); }, 3);
    Register(
        std::string(kind == "one" ? "cp" : "cp -r") + "/corpus_" + kind,
        [kind](benchmark::State& s) { CopyCorpus(s, kind); }, 3);
  }
  for (size_t mb : {20, 200}) {
    std::string suffix = "/";
    suffix += std::to_string(mb);
    suffix += "MB";
    Register(
        "cp" + suffix, [mb](benchmark::State& s) { Cp(s, mb, false); }, 3);
    Register(
        "cp+sync" + suffix, [mb](benchmark::State& s) { Cp(s, mb, true); }, 3);
    Register(
        "extract" + suffix, [mb](benchmark::State& s) { Extract(s, BigArchive(mb)); }, 3);
    Register(
        "stream" + suffix, [mb](benchmark::State& s) { StreamAll(s, BigArchive(mb)); }, 3);
    Register(
        "verify" + suffix, [mb](benchmark::State& s) { Verify(s, BigArchive(mb)); }, 3);
    Register(
        "delete" + suffix, [mb](benchmark::State& s) { Delete(s, mb); }, 3);
  }
  for (size_t n : {size_t{100000}, size_t{100}}) {
    Register(
        "delete/" + std::to_string(n) + "entries",
        [n](benchmark::State& s) { DeleteFirstEntry(s, SameBytesArchive(n)); }, 5);
  }
  bench::SecondsTable reporter(bench::SecondsTable::Clock::Real);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintTable(reporter);
  benchmark::Shutdown();
#if QUARVEL_BENCH_WITH_UI
  g_mainWindow.reset();
#endif
  return 0;
}
