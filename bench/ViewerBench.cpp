// Opening an entry viewer on a large entry: the hex view makes only the rows in sight, so
// its cost does not grow with the entry, and opening a viewer costs what reading the entry
// costs. Beside memcpy of the same bytes for scale. After the runs one table gives the
// seconds and the ratios measured in this run.
//
// Run: bench/run, or viewer_bench [--benchmark_filter=...]; offscreen, no display needed.
// QUARVEL_BENCH_DIR names the folder for the archive (default: below the current one).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/SecondsTable.h"
#include "core/Format.h"
#include "core/Row.h"
#include "ops/Listing.h"
#include "ops/Reading.h"
#include "ui/HexView.h"
#include "ui/ViewerWindow.h"
#include "view/MemoryWindow.h"
#include "view/Opening.h"

namespace fs = std::filesystem;
using namespace quarvel;

namespace {

constexpr size_t kSmall = 1u << 10;
constexpr size_t kLarge = 100u << 20;

uint64_t Next(uint64_t& state) {  // splitmix64
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

std::vector<uint8_t> Noise(size_t size, uint64_t seed) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i + 8 <= size; i += 8) {
    const uint64_t v = Next(seed);
    std::memcpy(bytes.data() + i, &v, 8);
  }
  return bytes;
}

// An archive of one stored binary entry, in the layout this program writes.
std::string WriteArchive(size_t size) {
  const char* dir = std::getenv("QUARVEL_BENCH_DIR");
  const fs::path folder = dir != nullptr ? fs::path(dir) : fs::current_path() / "viewer-bench-work";
  fs::create_directories(folder);
  const fs::path path = folder / ("viewer-" + std::to_string(size) + ".gzp");
  const std::vector<uint8_t> data = Noise(size, 17);
  const auto packed = static_cast<int32_t>(kBlockHeaderSize + static_cast<int64_t>(size));
  std::vector<uint8_t> out;
  AppendArchiveHeader(out,
                      ArchiveHeader{kSignature, static_cast<int32_t>(kArchiveHeaderSize + packed)});
  AppendBlockHeader(out, BlockHeader{packed, static_cast<int32_t>(size), 0, kMethodStored});
  out.insert(out.end(), data.begin(), data.end());
  IndexEntry entry;
  entry.packedSize = packed;
  entry.originalSize = static_cast<int32_t>(size);
  entry.startOffset = static_cast<int32_t>(kArchiveHeaderSize);
  entry.name = "shell.bin";
  const std::vector<uint8_t> index = EncodeIndex(0, {entry});
  out.insert(out.end(), index.begin(), index.end());
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file || std::fwrite(out.data(), 1, out.size(), file) != out.size()) std::abort();
  std::fclose(file);
  return path.string();
}

struct Fixture {
  explicit Fixture(size_t size) : archive(WriteArchive(size)) {
    Session session;
    GZPOpenMain(window, session, archive);
    if (window.RowCount() != 1) std::abort();
  }
  std::string archive;
  MemoryWindow window;
};

Fixture& FixtureOf(size_t size) {
  static Fixture small(kSmall);
  static Fixture large(kLarge);
  return size == kSmall ? small : large;
}

void Memcpy(benchmark::State& state) {
  const std::vector<uint8_t> from = Noise(kLarge, 3);
  std::vector<uint8_t> to(kLarge);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), kLarge);
    benchmark::DoNotOptimize(to.data());
  }
}

void ReadOnly(benchmark::State& state, size_t size) {
  Fixture& f = FixtureOf(size);
  for (auto _ : state) {
    EntryContent content = ReadEntry(f.window.RowAt(0));
    if (!content.Ok() || content.bytes.size() != size) std::abort();
  }
}

// The hex view of bytes already in memory, shown and painted once.
void HexViewOnly(benchmark::State& state, size_t size) {
  auto bytes = std::make_shared<const std::vector<uint8_t>>(Noise(size, 5));
  for (auto _ : state) {
    ui::HexView view(bytes);
    view.resize(720, 540);
    view.show();
    view.repaint();
  }
}

// What a double-click costs: the entry read and its viewer made, shown and painted.
void OpenViewer(benchmark::State& state, size_t size) {
  Fixture& f = FixtureOf(size);
  for (auto _ : state) {
    auto* viewer = new ui::TViewerWindow(nullptr, f.window.RowAt(0), ReadEntry(f.window.RowAt(0)));
    viewer->show();
    viewer->repaint();
    delete viewer;
  }
}

std::string Cell(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f s", seconds);
  return text;
}

std::string Ratio(double a, double b) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f x", a > 0 && b > 0 ? a / b : -1.0);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  auto reg = [](const char* name, auto fn) {
    benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->Repetitions(3);
  };
  reg("memcpy/100MB", Memcpy);
  reg("read_entry/1KB", [](benchmark::State& s) { ReadOnly(s, kSmall); });
  reg("read_entry/100MB", [](benchmark::State& s) { ReadOnly(s, kLarge); });
  reg("hex_view/1KB", [](benchmark::State& s) { HexViewOnly(s, kSmall); });
  reg("hex_view/100MB", [](benchmark::State& s) { HexViewOnly(s, kLarge); });
  reg("open_viewer/1KB", [](benchmark::State& s) { OpenViewer(s, kSmall); });
  reg("open_viewer/100MB", [](benchmark::State& s) { OpenViewer(s, kLarge); });
  bench::SecondsTable table(bench::SecondsTable::Clock::Processor);
  benchmark::RunSpecifiedBenchmarks(&table);
  auto get = [&](const char* name) { return table.Get(name); };
  std::printf("\n%-44s %12s  %s\n", "viewer of a stored binary entry", "seconds", "ratio");
  std::printf("%-44s %12s\n", "memcpy of 100 MB", Cell(get("memcpy/100MB")).c_str());
  std::printf("%-44s %12s  %s of memcpy\n", "read the 100 MB entry (ReadEntry)",
              Cell(get("read_entry/100MB")).c_str(),
              Ratio(get("read_entry/100MB"), get("memcpy/100MB")).c_str());
  std::printf("%-44s %12s  %s of the 1 KB view\n", "hex view of 100 MB in memory, shown",
              Cell(get("hex_view/100MB")).c_str(),
              Ratio(get("hex_view/100MB"), get("hex_view/1KB")).c_str());
  std::printf("%-44s %12s  %s of reading it\n", "open the viewer of the 100 MB entry",
              Cell(get("open_viewer/100MB")).c_str(),
              Ratio(get("open_viewer/100MB"), get("read_entry/100MB")).c_str());
  benchmark::Shutdown();
  return 0;
}
