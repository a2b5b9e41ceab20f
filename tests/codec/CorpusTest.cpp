// The corpus in the source tree is whole: every file its README lists, at the size listed,
// so a clone that holds pointers or cut files fails here instead of measuring them.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "tests/codec/CorpusFiles.h"

namespace quarvel::test {
namespace {

// The table rows of the README: "| `name` | 1,234 | ...", name to byte count.
std::map<std::string, size_t> ListedSizes(const std::filesystem::path& readme) {
  std::ifstream in(readme);
  std::map<std::string, size_t> sizes;
  const std::regex row(R"(^\| `([^`]+)` \| ([0-9,]+) \|)");
  std::smatch match;
  for (std::string line; std::getline(in, line);) {
    if (!std::regex_search(line, match, row)) continue;
    std::string digits = match[2];
    std::erase(digits, ',');
    sizes[match[1]] = std::stoul(digits);
  }
  return sizes;
}

TEST(Corpus, HoldsEveryFileItsReadmeListsAtItsSize) {
  const auto folder = CorpusFolder();
  ASSERT_FALSE(folder.empty()) << "data/corpus not found in the source tree";
  const auto listed = ListedSizes(folder / "README.md");
  ASSERT_EQ(listed.size(), 9u);
  std::map<std::string, size_t> found;
  for (const CorpusFile& file : ReadCorpus(folder)) found[file.name] = file.bytes.size();
  EXPECT_EQ(found, listed);
}

}  // namespace
}  // namespace quarvel::test
