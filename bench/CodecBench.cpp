// The codec's speed: the fast encoder at each level against the straightforward one, both
// decoders and memcpy, on every corpus file and on the inputs that make match finders degrade.
// After the runs one table gives MB/s (10^6 bytes of source per second of processor time) per
// input and for the corpus in total, with the ratios fast/straightforward from this same run.
//
// Run: bench/run, or codec_bench [corpus folder] [--benchmark_filter=...].
// The straightforward encoders run once per input (level 0 at about 0.4 MB/s); the rest repeat
// for at least a fifth of a second. Each measurement is repeated (the straightforward encoders
// twice, the rest three times) and the table takes the least time of each, so that a burst of
// load on a shared machine does not decide a ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/SecondsTable.h"
#include "core/Lzss.h"
#include "tests/codec/CorpusFiles.h"
#include "tests/support/CodecInputs.h"
#include "tests/support/ReferenceLzss.h"

namespace {

using quarvel::test::CodecBytes;

// ---------------------------------------------------------------------------------------------
// Inputs
// ---------------------------------------------------------------------------------------------

constexpr size_t kPathologicalBytes = 256 * 1024;

struct Input {
  std::string name;
  CodecBytes bytes;
  bool corpus;
  CodecBytes stream;  // the level-0 stream, empty when the input does not compress
};

std::vector<Input> LoadInputs(const std::filesystem::path& corpus) {
  std::vector<Input> inputs;
  if (!corpus.empty()) {
    for (auto& file : quarvel::test::ReadCorpus(corpus)) {
      inputs.push_back({file.name, std::move(file.bytes), true, {}});
    }
  }
  for (auto& input : quarvel::test::PathologicalInputs(kPathologicalBytes, 1)) {
    inputs.push_back({input.name, std::move(input.bytes), false, {}});
  }
  for (Input& input : inputs) {
    CodecBytes stream(input.bytes.size() + 2);
    stream.resize(quarvel::Compress(input.bytes.data(), input.bytes.size(), 0, stream.data()));
    if (stream.size() < input.bytes.size()) input.stream = std::move(stream);
  }
  return inputs;
}

// ---------------------------------------------------------------------------------------------
// Operations
// ---------------------------------------------------------------------------------------------

struct Operation {
  std::string column;
  void (*run)(benchmark::State&, const Input&);
  bool once;  // slow enough that one iteration is enough
  bool needsStream;
};

template <int kLevel>
void FastCompress(benchmark::State& state, const Input& input) {
  CodecBytes dst(input.bytes.size() + 2);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        quarvel::Compress(input.bytes.data(), input.bytes.size(), kLevel, dst.data()));
  }
}

template <int kLevel>
void StraightforwardCompress(benchmark::State& state, const Input& input) {
  CodecBytes dst(input.bytes.size() + 2);
  for (auto _ : state) {
    benchmark::DoNotOptimize(quarvel::test::ReferenceCompress(
        input.bytes.data(), input.bytes.size(), kLevel, dst.data()));
  }
}

void FastDecompress(benchmark::State& state, const Input& input) {
  CodecBytes out(input.bytes.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        quarvel::TryDecompress(input.stream.data(), input.stream.size(), out.data(), out.size()));
  }
}

void StraightforwardDecompress(benchmark::State& state, const Input& input) {
  CodecBytes out(input.bytes.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(quarvel::test::ReferenceDecompress(
        input.stream.data(), input.stream.size(), out.data(), out.size()));
  }
}

// As extraction decodes: the payload fed in the 1 MiB parts it is read in, each decoded part
// handed out of the decoder's buffer.
void StreamingDecompress(benchmark::State& state, const Input& input) {
  constexpr size_t kPart = size_t{1} << 20;
  const auto sink = [](const uint8_t* bytes, size_t n) { benchmark::DoNotOptimize(bytes + n); };
  for (auto _ : state) {
    quarvel::LzssDecoder decoder(input.bytes.size());
    for (size_t at = 0; at < input.stream.size(); at += kPart) {
      decoder.Feed(input.stream.data() + at, std::min(kPart, input.stream.size() - at), sink);
    }
    decoder.Finish(sink);
  }
}

void Memcpy(benchmark::State& state, const Input& input) {
  CodecBytes out(input.bytes.size());
  for (auto _ : state) {
    std::memcpy(out.data(), input.bytes.data(), out.size());
    benchmark::ClobberMemory();
  }
}

const std::vector<Operation>& Operations() {
  static const std::vector<Operation> operations = {
      {"L0 fast", FastCompress<0>, false, false},
      {"L0 straight", StraightforwardCompress<0>, true, false},
      {"L1 fast", FastCompress<1>, false, false},
      {"L1 straight", StraightforwardCompress<1>, true, false},
      {"L2 fast", FastCompress<2>, false, false},
      {"L2 straight", StraightforwardCompress<2>, true, false},
      {"dec fast", FastDecompress, false, true},
      {"dec straight", StraightforwardDecompress, false, true},
      {"memcpy", Memcpy, false, false},
      {"dec stream", StreamingDecompress, false, true},
  };
  return operations;
}

// ---------------------------------------------------------------------------------------------
// The table
// ---------------------------------------------------------------------------------------------

std::string Cell(double megabytesPerSecond) {
  char text[32];
  if (megabytesPerSecond < 0) return "-";
  std::snprintf(text, sizeof text, megabytesPerSecond < 10 ? "%.2f" : "%.0f", megabytesPerSecond);
  return text;
}

std::string RatioCell(double ratio) {
  char text[32];
  if (ratio < 0) return "-";
  std::snprintf(text, sizeof text, "%.1fx", ratio);
  return text;
}

std::string StreamCell(double ratio) {
  char text[32];
  if (ratio < 0) return "-";
  std::snprintf(text, sizeof text, "%.3f", ratio);
  return text;
}

// One row: MB/s of every operation (bytes[i] moved in seconds[i]; negative: not run) and the
// four ratios fast/straightforward, and the streaming decoder's speed over the whole-block one.
void PrintRow(const std::string& name, const std::vector<double>& seconds,
              const std::vector<double>& bytes) {
  const auto& ops = Operations();
  std::printf("%-26s", name.c_str());
  std::vector<double> speed(ops.size(), -1.0);
  for (size_t i = 0; i < ops.size(); ++i) {
    if (seconds[i] > 0 && bytes[i] > 0) speed[i] = bytes[i] / seconds[i] / 1e6;
    std::printf(" %11s", Cell(speed[i]).c_str());
  }
  auto ratio = [&](size_t fast, size_t slow) {
    return speed[fast] > 0 && speed[slow] > 0 ? speed[fast] / speed[slow] : -1.0;
  };
  std::printf(" %9s %9s %9s %9s %12s\n", RatioCell(ratio(0, 1)).c_str(),
              RatioCell(ratio(2, 3)).c_str(), RatioCell(ratio(4, 5)).c_str(),
              RatioCell(ratio(6, 7)).c_str(), StreamCell(ratio(9, 6)).c_str());
}

// The bytes each operation handles on an input: the decoders only run on inputs that
// compress.
std::vector<double> BytesOf(const Input& input) {
  std::vector<double> bytes;
  for (const Operation& op : Operations()) {
    const bool runs = !op.needsStream || !input.stream.empty();
    bytes.push_back(runs ? static_cast<double>(input.bytes.size()) : 0.0);
  }
  return bytes;
}

void PrintTable(const quarvel::bench::SecondsTable& reporter, const std::vector<Input>& inputs) {
  const auto& ops = Operations();
  std::printf(
      "\nLZSS codec, MB/s of source bytes (decoders: of the level-0 stream, on the inputs "
      "that compress)\n");
  std::printf("%-26s", "input");
  for (const Operation& op : ops) std::printf(" %11s", op.column.c_str());
  std::printf(" %9s %9s %9s %9s %12s\n", "L0 ratio", "L1 ratio", "L2 ratio", "dec ratio",
              "stream/fast");
  std::vector<double> totalSeconds(ops.size(), 0.0);
  std::vector<double> totalBytes(ops.size(), 0.0);
  for (int pass = 0; pass < 2; ++pass) {
    for (const Input& input : inputs) {
      if (input.corpus != (pass == 0)) continue;
      std::vector<double> seconds(ops.size());
      const std::vector<double> bytes = BytesOf(input);
      for (size_t i = 0; i < ops.size(); ++i) {
        seconds[i] = reporter.Get(ops[i].column + "/" + input.name);
        if (input.corpus && bytes[i] > 0) {
          // A missing run leaves the total out.
          totalSeconds[i] =
              seconds[i] < 0 || totalSeconds[i] < 0 ? -1.0 : totalSeconds[i] + seconds[i];
          totalBytes[i] += bytes[i];
        }
      }
      PrintRow(input.corpus ? input.name : input.name + " 256K", seconds, bytes);
    }
    if (pass == 0 && totalBytes[0] > 0) PrintRow("corpus total", totalSeconds, totalBytes);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  setenv("QUARVEL_SOURCE_DIR", QUARVEL_DEFAULT_SOURCE_DIR, 0);
  std::filesystem::path corpus =
      argc > 1 ? std::filesystem::path(argv[1]) : quarvel::test::CorpusFolder();
  if (corpus.empty()) std::fprintf(stderr, "corpus not found: pathological inputs only\n");
  static const std::vector<Input> inputs = LoadInputs(corpus);
  // Input by input, so that the runs compared in a ratio lie close together in time.
  for (const Input& input : inputs) {
    for (const Operation& op : Operations()) {
      if (op.needsStream && input.stream.empty()) continue;
      auto* b = benchmark::RegisterBenchmark(
          (op.column + "/" + input.name).c_str(), [&op, &input](benchmark::State& state) {
            op.run(state, input);
            state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                                    static_cast<int64_t>(input.bytes.size()));
          });
      b->Unit(benchmark::kMillisecond);
      if (op.once) {
        b->Iterations(1)->Repetitions(2);
      } else {
        b->MinTime(0.2)->Repetitions(5);  // short runs: more chances to miss others' load
      }
    }
  }
  quarvel::bench::SecondsTable reporter(quarvel::bench::SecondsTable::Clock::Processor);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintTable(reporter, inputs);
  benchmark::Shutdown();
  return 0;
}
