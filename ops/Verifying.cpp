#include "ops/Verifying.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "core/Format.h"
#include "core/Lzss.h"
#include "ops/Messages.h"
#include "ops/Streaming.h"

namespace quarvel {

namespace {

using std::to_string;

// A half-open byte range [begin, end) of the archive.
struct Span {
  int64_t begin = 0;
  int64_t end = 0;
  bool Overlaps(const Span& other) const { return begin < other.end && other.begin < end; }
};

// An index entry as the check needs it, in 20 bytes; the names are kept together elsewhere.
struct HeldEntry {
  int32_t packedSize = 0;
  int32_t originalSize = 0;
  int32_t startOffset = 0;
  uint32_t nameAt = 0;  // in Checker::names_
  uint8_t nameLength = 0;
  uint8_t method = 0;

  Span Block() const { return {startOffset, int64_t{startOffset} + packedSize}; }
};

class Checker {
 public:
  Checker(File& file, const ProblemSink& sink) : file_(file), size_(file.Size()), sink_(sink) {}

  VerifyCounts Run() {
    if (ReadHeader()) ReadEntries();
    placed_.reserve(entries_.size());
    for (size_t i = 0; i < entries_.size(); ++i) CheckEntry(i);
    CheckOverlaps();
    return {entries_.size(), problems_};
  }

 private:
  void Report(const VerifyProblem& problem) {
    ++problems_;
    sink_(problem);
  }
  void Archive(std::string text) { Report({VerifyProblem::kWholeArchive, {}, std::move(text)}); }
  void Entry(size_t i, std::string text) {
    Report({static_cast<int64_t>(i), std::string(NameOf(i)), std::move(text)});
  }
  std::string_view NameOf(size_t i) const {
    return std::string_view(names_).substr(entries_[i].nameAt, entries_[i].nameLength);
  }

  // ---- Archive header and index ----

  // False when nothing after the archive header can be trusted.
  bool ReadHeader() {
    if (size_ < kArchiveHeaderSize) {
      Archive("file of " + to_string(size_) + " bytes is shorter than the 8-byte archive header");
      return false;
    }
    header_ = ReadArchiveHeader(file_);
    if (!HasValidSignature(header_)) {
      Archive(std::string(status::kInvalidSignature));
      return false;
    }
    const int64_t at = header_.indexOffset;
    if (at < 0 || at + kIndexHeaderSize > size_) {
      Archive("index header at offset " + to_string(at) + " lies outside the file of " +
              to_string(size_) + " bytes");
      return false;
    }
    if (at < kArchiveHeaderSize) {
      Archive("index header at offset " + to_string(at) + " overlaps the archive header");
    }
    return true;
  }

  void ReadEntries() {
    const IndexHeader index = ReadIndexHeader(file_, header_.indexOffset);
    index_.begin = header_.indexOffset;
    index_.end = index_.begin + kIndexHeaderSize;
    if (index.entryCount < 0) {
      Archive("negative entry count " + to_string(index.entryCount));
      return;
    }
    // A held entry takes hardly more than its 18 bytes on disk, so reserving room for as
    // many as the rest of the file can hold costs about that rest. It saves the copies and
    // the spare room of a growing vector, and memory is touched only as entries are read.
    const int64_t fit = (size_ - index_.end) / kEntryFixedSize;
    entries_.reserve(static_cast<size_t>(std::min<int64_t>(index.entryCount, fit)));
    for (int32_t i = 0; i < index.entryCount; ++i) {
      if (!ReadEntry()) {
        Archive("index runs past the end of the file: " + to_string(i) + " of " +
                to_string(index.entryCount) + " entries read");
        return;
      }
    }
  }

  // Reads the entry at index_.end unless it runs past the end of the file.
  bool ReadEntry() {
    if (index_.end + kEntryFixedSize > size_) return false;
    std::array<uint8_t, kEntryFixedSize> fixed{};
    file_.Seek(index_.end);
    file_.Read(fixed.data(), fixed.size());
    const uint8_t nameLength = fixed[17];
    if (index_.end + kEntryFixedSize + nameLength > size_) return false;
    std::array<char, 255> stored{};
    if (nameLength > 0) file_.Read(stored.data(), nameLength);
    HeldEntry e;
    e.packedSize = LoadI32(&fixed[0]);
    e.originalSize = LoadI32(&fixed[4]);
    e.startOffset = LoadI32(&fixed[12]);
    e.method = fixed[16];
    e.nameAt = static_cast<uint32_t>(names_.size());
    e.nameLength = nameLength > 1 ? nameLength - 1 : 0;
    names_.append(stored.data(), e.nameLength);
    entries_.push_back(e);
    index_.end += kEntryFixedSize + nameLength;
    return true;
  }

  // ---- One entry and its block ----

  void CheckEntry(size_t i) {
    const HeldEntry& e = entries_[i];
    const int64_t start = e.startOffset;
    if (!CheckPlacement(i)) {
      // The header may still be readable even when the whole block is not.
      if (start < 0 || start + kBlockHeaderSize > size_) return;
    }
    const BlockHeader h = ReadBlockHeader(file_, start);
    CheckAgreement(i, h);
    CheckContents(i, h);
  }

  // True when the index entry's block lies inside the file.
  bool CheckPlacement(size_t i) {
    const HeldEntry& e = entries_[i];
    const Span block = e.Block();
    if (e.packedSize < kBlockHeaderSize) {
      Entry(i, "packed size " + to_string(e.packedSize) + " is below the 16-byte block header");
      return false;
    }
    if (block.begin < 0 || block.end > size_) {
      Entry(i, "block at offset " + to_string(block.begin) + " of " + to_string(e.packedSize) +
                   " bytes lies outside the file of " + to_string(size_) + " bytes");
      return false;
    }
    if (block.begin < kArchiveHeaderSize) {
      Entry(i, "block at offset " + to_string(block.begin) + " overlaps the archive header");
    }
    if (block.Overlaps(index_)) Entry(i, "block overlaps the index");
    placed_.push_back(static_cast<uint32_t>(i));
    return true;
  }

  void CheckAgreement(size_t i, const BlockHeader& h) {
    const HeldEntry& e = entries_[i];
    Differ(i, "packed size", h.packedSize, e.packedSize);
    Differ(i, "original size", h.originalSize, e.originalSize);
    Differ(i, "method", h.method, e.method);
  }

  void Differ(size_t i, const char* field, int64_t inHeader, int64_t inIndex) {
    if (inHeader == inIndex) return;
    Entry(i, std::string("block header ") + field + " " + to_string(inHeader) +
                 " differs from the index's " + to_string(inIndex));
  }

  // What extraction would make of the block: it trusts the block header alone.
  void CheckContents(size_t i, const BlockHeader& h) {
    if (h.method != kMethodCompressed && h.method != kMethodStored) {
      Entry(i, "unknown method " + to_string(h.method));
      return;
    }
    if (h.originalSize < 0) {
      Entry(i, "negative original size " + to_string(h.originalSize));
      return;
    }
    if (h.packedSize < kBlockHeaderSize) return;  // reported as a disagreement
    const HeldEntry& e = entries_[i];
    if (int64_t{e.startOffset} + h.packedSize > size_) {
      // The same size in the index has been reported as lying outside the file.
      if (h.packedSize != e.packedSize) {
        Entry(i, "block header packed size " + to_string(h.packedSize) +
                     " runs past the end of the file");
      }
      return;
    }
    if (h.method == kMethodStored) {
      if (int64_t{h.packedSize} != int64_t{h.originalSize} + kBlockHeaderSize) {
        Entry(i, "stored block: packed size " + to_string(h.packedSize) + " is not original size " +
                     to_string(h.originalSize) + " + 16");
      }
      return;
    }
    CheckDecoding(i, h);
  }

  void CheckDecoding(size_t i, const BlockHeader& h) {
    const int64_t payloadSize = int64_t{h.packedSize} - kBlockHeaderSize;
    const std::string shortText =
        "compressed data ends before the original size of " + to_string(h.originalSize) + " bytes";
    // Refuse before decoding: a stream cannot expand beyond this.
    if (h.originalSize > MaxExpandedSize(payloadSize)) {
      Entry(i, shortText);
      return;
    }
    file_.Seek(int64_t{entries_[i].startOffset} + kBlockHeaderSize);
    // Decoded in parts and dropped, so that a block of any size is checked in little memory.
    if (!TryStreamBlockContent(file_, h, [](const uint8_t*, size_t) {})) Entry(i, shortText);
  }

  // ---- Blocks sharing bytes ----

  // Sweeps the blocks in order of position; each block that starts before the furthest
  // end seen so far overlaps the block that reaches there.
  void CheckOverlaps() {
    std::stable_sort(placed_.begin(), placed_.end(), [this](uint32_t a, uint32_t b) {
      return entries_[a].startOffset < entries_[b].startOffset;
    });
    bool seen = false;
    uint32_t reach = 0;  // the entry whose block ends furthest so far
    for (const uint32_t i : placed_) {
      const Span block = entries_[i].Block();
      if (seen && block.begin < entries_[reach].Block().end) {
        Entry(i, "block overlaps the block of entry " + to_string(reach));
      }
      if (!seen || block.end > entries_[reach].Block().end) reach = i;
      seen = true;
    }
  }

  File& file_;
  const int64_t size_;
  const ProblemSink& sink_;
  size_t problems_ = 0;
  ArchiveHeader header_;
  Span index_;
  std::vector<HeldEntry> entries_;
  std::string names_;             // the names of entries_, back to back
  std::vector<uint32_t> placed_;  // the entries whose block lies inside the file
};

}  // namespace

VerifyCounts VerifyArchive(File& file, const ProblemSink& sink) {
  return Checker(file, sink).Run();
}

VerifyReport VerifyArchive(File& file) {
  VerifyReport report;
  const VerifyCounts counts = VerifyArchive(file, [&report](const VerifyProblem& problem) {
    if (report.problems.size() < VerifyReport::kHeldProblems) report.problems.push_back(problem);
  });
  report.entries = counts.entries;
  report.problemCount = counts.problems;
  return report;
}

VerifyReport VerifyArchive(const std::string& path) {
  File file = File::Open(path, OpenMode::ReadOnly);
  file.Lock(LockKind::Shared);
  return VerifyArchive(file);
}

}  // namespace quarvel
