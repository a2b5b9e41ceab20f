// Test fixtures stated in a few lines: archives built in memory, temporary folders,
// whole-file reads and writes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/Format.h"

namespace quarvel::test {

using Bytes = std::vector<uint8_t>;

Bytes ToBytes(std::string_view text);

// Builds an archive in the layout this program writes: header, blocks back to back from
// offset 8 in entry order, the index, end of file.
class ArchiveBuilder {
 public:
  // A stored block (method 2).
  ArchiveBuilder& Stored(const std::string& name, std::string_view data, uint32_t fileDate = 0);
  // A compressed block (method 1) made with Compress at the level; stored when it does
  // not shrink.
  ArchiveBuilder& Compressed(const std::string& name, std::string_view data, int level = 0);
  // A block whose header and payload are given as they stand (odd methods, damage).
  ArchiveBuilder& Block(const std::string& name, const BlockHeader& header, const Bytes& payload,
                        uint8_t indexMethod);
  ArchiveBuilder& PreservedWord(int32_t value);

  Bytes Build() const;
  void WriteTo(const std::filesystem::path& path) const;

  // The entries that Build writes, with their start offsets.
  std::vector<IndexEntry> Entries() const;

 private:
  struct Item {
    IndexEntry entry;
    Bytes block;  // block header and payload
  };
  std::vector<Item> items_;
  int32_t preservedWord_ = 0;
};

// A fresh folder below the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

Bytes ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const Bytes& bytes);
void WriteFileText(const std::filesystem::path& path, std::string_view text);

}  // namespace quarvel::test
