#include "ops/Verifying.h"

#include <algorithm>
#include <array>
#include <utility>

#include "core/Format.h"
#include "core/Lzss.h"

namespace quarvel {

namespace {

using std::to_string;

// A half-open byte range [begin, end) of the archive.
struct Span {
  int64_t begin = 0;
  int64_t end = 0;
  bool Overlaps(const Span& other) const { return begin < other.end && other.begin < end; }
};

class Checker {
 public:
  explicit Checker(File& file) : file_(file), size_(file.Size()) {}

  VerifyReport Run() {
    if (ReadHeader()) ReadEntries();
    for (size_t i = 0; i < entries_.size(); ++i) CheckEntry(i);
    CheckOverlaps();
    return VerifyReport{entries_.size(), std::move(problems_)};
  }

 private:
  void Archive(std::string text) { problems_.push_back({VerifyProblem::kWholeArchive, {}, text}); }
  void Entry(size_t i, std::string text) {
    problems_.push_back({static_cast<int64_t>(i), entries_[i].name, std::move(text)});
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
      Archive("Error: invalid signature in file");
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
    entries_.reserve(EntriesToReserve(file_, index.entryCount));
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
    std::string stored(nameLength, '\0');
    if (nameLength > 0) file_.Read(stored.data(), nameLength);
    IndexEntry e;
    e.packedSize = LoadI32(&fixed[0]);
    e.originalSize = LoadI32(&fixed[4]);
    e.fileDate = static_cast<uint32_t>(LoadI32(&fixed[8]));
    e.startOffset = LoadI32(&fixed[12]);
    e.method = fixed[16];
    e.name = nameLength > 1 ? stored.substr(0, nameLength - 1u) : std::string();
    entries_.push_back(std::move(e));
    index_.end += kEntryFixedSize + nameLength;
    return true;
  }

  // ---- One entry and its block ----

  void CheckEntry(size_t i) {
    const IndexEntry& e = entries_[i];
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
    const IndexEntry& e = entries_[i];
    const Span block{e.startOffset, int64_t{e.startOffset} + e.packedSize};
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
    blocks_.push_back({block, i});
    return true;
  }

  void CheckAgreement(size_t i, const BlockHeader& h) {
    const IndexEntry& e = entries_[i];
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
    const IndexEntry& e = entries_[i];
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
    // Refuse before allocating: a stream cannot expand beyond this.
    if (h.originalSize > MaxExpandedSize(payloadSize)) {
      Entry(i, shortText);
      return;
    }
    file_.Seek(int64_t{entries_[i].startOffset} + kBlockHeaderSize);
    const std::vector<uint8_t> payload = ReadBlockPayload(file_, h);
    std::vector<uint8_t> decoded(static_cast<size_t>(h.originalSize));
    if (!TryDecompress(payload.data(), payload.size(), decoded.data(), decoded.size())) {
      Entry(i, shortText);
    }
  }

  // ---- Blocks sharing bytes ----

  // Sweeps the blocks in order of position; each block that starts before the furthest
  // end seen so far overlaps the block that reaches there.
  void CheckOverlaps() {
    std::stable_sort(blocks_.begin(), blocks_.end(),
                     [](const Placed& a, const Placed& b) { return a.span.begin < b.span.begin; });
    const Placed* reach = nullptr;
    for (const Placed& b : blocks_) {
      if (reach != nullptr && b.span.begin < reach->span.end) {
        Entry(b.entry, "block overlaps the block of entry " + to_string(reach->entry));
      }
      if (reach == nullptr || b.span.end > reach->span.end) reach = &b;
    }
  }

  struct Placed {
    Span span;
    size_t entry = 0;
  };

  File& file_;
  const int64_t size_;
  ArchiveHeader header_;
  Span index_;
  std::vector<IndexEntry> entries_;
  std::vector<Placed> blocks_;
  std::vector<VerifyProblem> problems_;
};

}  // namespace

int64_t MaxExpandedSize(int64_t payloadSize) {
  if (payloadSize <= 0) return 0;
  const int64_t tail = payloadSize % 17 == 0 ? 0 : payloadSize % 17 - 1;  // its token bytes
  return payloadSize / 17 * 144 + tail / 2 * 18 + tail % 2;
}

VerifyReport VerifyArchive(File& file) {
  return Checker(file).Run();
}

VerifyReport VerifyArchive(const std::string& path) {
  File file = File::Open(path, OpenMode::ReadOnly);
  file.Lock(LockKind::Shared);
  return VerifyArchive(file);
}

}  // namespace quarvel
