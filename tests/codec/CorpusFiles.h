// The corpus of the codec tests and benchmarks ($QUARVEL_SOURCE_DIR/data/corpus), read whole.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace quarvel::test {

struct CorpusFile {
  std::string name;
  std::vector<uint8_t> bytes;
};

// The corpus folder, or an empty path when it is not there.
inline std::filesystem::path CorpusFolder() {
  const char* source = std::getenv("QUARVEL_SOURCE_DIR");
  std::filesystem::path folder =
      std::filesystem::path(source != nullptr ? source : ".") / "data" / "corpus";
  std::error_code error;
  return std::filesystem::is_directory(folder, error) ? folder : std::filesystem::path();
}

// Every file of the corpus but its README, by name.
inline std::vector<CorpusFile> ReadCorpus(const std::filesystem::path& folder) {
  std::vector<CorpusFile> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (!entry.is_regular_file() || entry.path().extension() == ".md") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files.push_back({entry.path().filename().string(),
                     std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {})});
  }
  std::sort(files.begin(), files.end(),
            [](const CorpusFile& a, const CorpusFile& b) { return a.name < b.name; });
  return files;
}

}  // namespace quarvel::test
