// Runs a fuzz target over the files of corpus folders (or single files), so a seed
// corpus and the regression cases run as an ordinary test without libFuzzer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> InputsOf(const fs::path& arg) {
  std::vector<fs::path> files;
  if (fs::is_regular_file(arg)) {
    files.push_back(arg);
  } else if (fs::is_directory(arg)) {
    for (const auto& e : fs::recursive_directory_iterator(arg))
      if (e.is_regular_file()) files.push_back(e.path());
  } else {
    std::fprintf(stderr, "skipped %s: not there\n", arg.c_str());
  }
  std::sort(files.begin(), files.end());
  return files;
}

void RunOne(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>()};
  // An exactly sized copy, as libFuzzer gives it, so a read past the end is caught.
  std::vector<uint8_t> data(bytes.begin(), bytes.end());
  std::fprintf(stderr, "%s\n", file.c_str());
  LLVMFuzzerTestOneInput(data.data(), data.size());
}

}  // namespace

int main(int argc, char** argv) {
  size_t count = 0;
  for (int i = 1; i < argc; ++i)
    for (const fs::path& file : InputsOf(argv[i])) {
      RunOne(file);
      ++count;
    }
  std::printf("replayed %zu inputs\n", count);
  return count == 0 ? 1 : 0;
}
