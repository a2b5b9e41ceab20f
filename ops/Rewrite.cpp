/*
 * Opens an archive under an exclusive lock and changes it through a writer that counts its steps
 * and shows them to an observer. OpenForRewrite takes a snapshot of header, index and size, which
 * PutBackOldArchive uses to undo a rewrite. New bytes go in first, and SyncAndPointHeaderAt then
 * makes them current. Counters, observer and tuning are process-wide statics with no lock of their
 * own.
 */
#include "ops/Rewrite.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "core/Error.h"

namespace quarvel {

namespace {

RewriteStats& Stats() {
  static RewriteStats stats;
  return stats;
}

// data is the caller's memory, and Copy reuses its buffer for the next chunk, so an observer must
// copy bytes it wants to keep.
void Observe(RewriteStep::Kind kind, int64_t position, const uint8_t* data = nullptr,
             size_t size = 0) {
  if (RewriteObserver()) RewriteObserver()(RewriteStep{kind, position, data, size});
}

}  // namespace

const RewriteStats& LastRewriteStats() {
  return Stats();
}

std::function<void(const RewriteStep&)>& RewriteObserver() {
  static std::function<void(const RewriteStep&)> observer;
  return observer;
}

RewriteTuning& Tuning() {
  static RewriteTuning tuning;
  return tuning;
}

std::optional<OpenedArchive> OpenForRewrite(const std::string& path) {
  File file = File::Open(path, OpenMode::ReadWrite);
  // Two rewrites at once would each write blocks where the other's index points.
  file.Lock(LockKind::Exclusive);
  // Reset once the lock is held, so a failed open or a busy archive leaves the previous numbers
  // standing.
  Stats() = RewriteStats{};
  const ArchiveHeader header = ReadArchiveHeader(file);
  if (!HasValidSignature(header)) {
    file.Close();
    return std::nullopt;
  }
  const IndexHeader indexHeader = ReadIndexHeader(file, header.indexOffset);
  // The array for a negative count cannot be made; nothing has been written yet.
  if (indexHeader.entryCount < 0) throw Error(std::string(msg::kRangeCheck));
  std::vector<IndexEntry> entries = ReadIndex(file, indexHeader);
  // Read before the return, which moves file away before it sets the size member.
  const int64_t size = file.Size();
  return OpenedArchive{std::move(file), header, indexHeader, std::move(entries), size};
}

void RereadArchive(OpenedArchive& archive) {
  archive.header = ReadArchiveHeader(archive.file);
  archive.indexHeader = ReadIndexHeader(archive.file, archive.header.indexOffset);
  archive.entries = ReadIndex(archive.file, archive.indexHeader);
  archive.size = archive.file.Size();
}

int32_t ArchiveOffset(int64_t position) {
  // 2147483647 still passes and 2147483648 throws; a negative position throws with the same
  // message.
  if (position < 0 || position > std::numeric_limits<int32_t>::max()) {
    throw Error("The archive would reach 2 GiB, more than the archive format can describe");
  }
  return static_cast<int32_t>(position);
}

void ArchiveWriter::WriteAt(int64_t position, const uint8_t* data, size_t n) {
  file_.Seek(position);
  // Counted before the write but observed after it, so a write that throws is counted and not
  // observed.
  ++Stats().writes;
  Stats().bytesWritten += n;
  file_.Write(data, n);
  Observe(RewriteStep::Kind::Write, position, data, n);
}

void ArchiveWriter::PointHeaderAt(int32_t signature, int64_t indexOffset) {
  std::vector<uint8_t> raw;
  AppendArchiveHeader(raw, ArchiveHeader{signature, ArchiveOffset(indexOffset)});
  ++Stats().indexSwitches;
  WriteAt(0, raw);
}

void ArchiveWriter::SyncAndPointHeaderAt(int32_t signature, int64_t indexOffset) {
  Sync();
  PointHeaderAt(signature, indexOffset);
  Sync();
}

void ArchiveWriter::TruncateAt(int64_t size) {
  file_.Seek(size);
  ++Stats().writes;
  file_.Truncate();
  Observe(RewriteStep::Kind::Truncate, size);
}

void ArchiveWriter::Reserve(int64_t position, int64_t n) {
  ++Stats().writes;
  file_.Reserve(position, n);
  Observe(RewriteStep::Kind::Reserve, position, nullptr, static_cast<size_t>(n));
}

void ArchiveWriter::Sync() {
  ++Stats().syncs;
  file_.Sync();
  Observe(RewriteStep::Kind::Sync, 0);
}

void ArchiveWriter::Copy(int64_t from, int64_t to, int64_t n) {
  // At least 1, because a chunk of 0 would make steps of 0 bytes and the loop would not end.
  const int64_t chunk = std::max<int64_t>(1, Tuning().chunkBytes);
  buffer_.resize(static_cast<size_t>(std::min(chunk, n)));
  for (int64_t done = 0; done < n;) {
    const size_t step = static_cast<size_t>(std::min(chunk, n - done));
    file_.Seek(from + done);
    file_.Read(buffer_.data(), step);
    WriteAt(to + done, buffer_.data(), step);
    done += static_cast<int64_t>(step);
  }
}

void PutBackOldArchive(ArchiveWriter& writer, const OpenedArchive& archive) noexcept {
  try {
    // The header goes first: cutting the file while it still names the new index could cut that
    // index off.
    writer.PointHeaderAt(archive.header.signature, archive.header.indexOffset);
    writer.Sync();
    writer.TruncateAt(archive.size);
    writer.Sync();
  } catch (...) {
    // The header names the old index or the new one; both are whole.
  }
}

bool HasBlocksBeyondIndex(const OpenedArchive& archive) {
  const int64_t indexOffset = archive.header.indexOffset;
  return std::any_of(archive.entries.begin(), archive.entries.end(), [&](const IndexEntry& e) {
    // With the index at 100, a block at 90 with packedSize 4 counts as 16 bytes and ends at 106,
    // which is beyond; one ending exactly at 100 is not. The sum is 64-bit so that large offsets
    // cannot overflow it.
    return int64_t{e.startOffset} + std::max<int64_t>(e.packedSize, kBlockHeaderSize) > indexOffset;
  });
}

}  // namespace quarvel
