// Small helpers shared by the operation tests of this folder.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ArchiveBuilder.h"
#include "tests/support/ForgedRow.h"
#include "view/MemoryWindow.h"

// Set in an AddressSanitizer build, where capping the address space does not work.
#if defined(__SANITIZE_ADDRESS__)
#define QUARVEL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUARVEL_ASAN 1
#endif
#endif

namespace quarvel::test {

// The texts of one column, top to bottom.
inline std::vector<std::string> ColumnTexts(const Window& window, int column) {
  std::vector<std::string> texts;
  for (size_t i = 0; i < window.RowCount(); ++i) texts.emplace_back(window.RowAt(i).Text(column));
  return texts;
}

// Writes the archive into the folder and returns its path.
inline std::string WriteArchive(const TempDir& dir, const std::string& name,
                                const ArchiveBuilder& archive) {
  const std::string path = dir.File(name);
  archive.WriteTo(path);
  return path;
}

// Runs a test inside another current folder and goes back afterwards.
class ScopedCurrentPath {
 public:
  explicit ScopedCurrentPath(const std::filesystem::path& path)
      : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(path);
  }
  ~ScopedCurrentPath() { std::filesystem::current_path(previous_); }
  ScopedCurrentPath(const ScopedCurrentPath&) = delete;
  ScopedCurrentPath& operator=(const ScopedCurrentPath&) = delete;

 private:
  std::filesystem::path previous_;
};

// Replaces bytes of a file at an offset.
inline void PatchFile(const std::filesystem::path& path, size_t offset, const Bytes& bytes) {
  Bytes all = ReadFileBytes(path);
  std::copy(bytes.begin(), bytes.end(), all.begin() + static_cast<std::ptrdiff_t>(offset));
  WriteFileBytes(path, all);
}

inline Bytes LittleEndian(int32_t value) {
  const auto u = static_cast<uint32_t>(value);
  return {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
          static_cast<uint8_t>(u >> 24)};
}

// A test name made of a table row's "what" text: letters and digits kept, others "_".
template <class Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name = info.param.what;
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
}

}  // namespace quarvel::test
