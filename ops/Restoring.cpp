/*
 * Saves the blocks of entries into a temporary file and later puts them back into the archive.
 * KeptBlocks::Keep copies the blocks end to end and notes where each begins. RestoreBlocks first
 * requires the archive's index to equal the expected one, then appends the blocks and a new index
 * behind the archive's end, and switches the header last. Up to that switch the old index and
 * blocks are untouched, which is what lets a failure be undone.
 */
#include "ops/Restoring.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>

#include "ops/Listing.h"
#include "ops/Rewrite.h"

namespace quarvel {

namespace {

// A file of mode 0600 whose name is gone before anything is written to it.
File CreateNamelessFile(const std::string& folder) {
  // mkstemp replaces the six X in place, so they must end the name and the string must be
  // writable.
  std::string name = folder + "/quarvel-undo-XXXXXX";
  const int fd = mkstemp(name.data());
  if (fd < 0) throw IoError(IoMessageForErrno(errno), errno, folder);
  File store = [&] {
    try {
      return File::Open(name, OpenMode::ReadWrite);
    } catch (...) {
      close(fd);
      unlink(name.c_str());
      throw;
    }
  }();
  close(fd);
  // On POSIX an unlinked file lives on until its last descriptor is closed, so the store frees its
  // space by itself, even if the program dies. The name can go only after File::Open has used it.
  unlink(name.c_str());
  return store;
}

// Copies n bytes from one file to another, a chunk at a time; to goes through write so
// that every write counts as the archive's.
template <typename WriteFn>
void CopyBytes(File& from, int64_t fromAt, int64_t n, WriteFn&& write) {
  std::vector<uint8_t> chunk;
  for (int64_t done = 0; done < n;) {
    // With n = 10 and chunks of 4 the rounds copy 4, 4 and 2 bytes; n = 0 copies nothing.
    // chunkBytes must be above zero, or done would not advance.
    const int64_t size = std::min<int64_t>(n - done, Tuning().chunkBytes);
    chunk.resize(static_cast<size_t>(size));
    from.Seek(fromAt + done);
    from.Read(chunk.data(), chunk.size());
    write(done, chunk);
    done += size;
  }
}

// The archive's entries but the dropped ones.
std::vector<IndexEntry> EntriesNotDropped(const std::vector<IndexEntry>& entries,
                                          const std::vector<bool>& dropped) {
  // Positions past the end of dropped count as kept, so an empty vector drops nothing.
  std::vector<IndexEntry> left;
  for (size_t i = 0; i < entries.size(); ++i)
    if (i >= dropped.size() || !dropped[i]) left.push_back(entries[i]);
  return left;
}

// The kept blocks from the end of the file on, then the index of the entries not dropped
// and theirs; returns where that index begins.
int64_t AppendKeptBlocks(ArchiveWriter& writer, const OpenedArchive& archive, KeptBlocks& kept,
                         std::vector<IndexEntry> entries) {
  // For an archive of 1000 bytes and kept blocks of 30 and 50, the blocks land at 1000 and 1030
  // and the index at 1080.
  int64_t position = archive.size;
  for (size_t i = 0; i < kept.Entries().size(); ++i) {
    // A copy, because startOffset is about to change while the kept entry retains its old one.
    IndexEntry entry = kept.Entries()[i];
    CopyBytes(kept.Store(), kept.KeptAt(i), entry.packedSize,
              [&](int64_t done, const std::vector<uint8_t>& bytes) {
                writer.WriteAt(position + done, bytes);
              });
    entry.startOffset = ArchiveOffset(position);
    position += entry.packedSize;
    entries.push_back(std::move(entry));
  }
  writer.WriteAt(position, EncodeIndex(archive.indexHeader.preservedWord, entries));
  return position;
}

}  // namespace

KeptBlocks::KeptBlocks(File store, std::vector<IndexEntry> entries, std::vector<int64_t> keptAt)
    : store_(std::move(store)), entries_(std::move(entries)), keptAt_(std::move(keptAt)) {}

KeptBlocks KeptBlocks::Keep(File& archive, const std::vector<IndexEntry>& entries,
                            const std::string& folder) {
  const int64_t archiveSize = archive.Size();
  for (const IndexEntry& e : entries) {
    // Every entry is checked before the temporary file is made. The sum is taken in 64 bits so
    // that narrower fields cannot wrap round. In an archive of 120 bytes, a block at 100 may have
    // 20 bytes but not 21.
    if (e.startOffset < 0 || e.packedSize < 0 ||
        int64_t{e.startOffset} + e.packedSize > archiveSize) {
      throw Error("The block of " + e.name + " does not lie inside the archive");
    }
  }
  File store = CreateNamelessFile(folder);
  std::vector<int64_t> keptAt;
  int64_t at = 0;
  for (const IndexEntry& e : entries) {
    // Blocks of 30, 50 and 20 bytes are noted at 0, 30 and 80.
    keptAt.push_back(at);
    CopyBytes(archive, e.startOffset, e.packedSize,
              [&](int64_t, const std::vector<uint8_t>& bytes) {
                store.Write(bytes.data(), bytes.size());
              });
    at += e.packedSize;
  }
  return KeptBlocks(std::move(store), entries, std::move(keptAt));
}

int64_t KeptBlocks::Bytes() const {
  int64_t n = 0;
  for (const IndexEntry& e : entries_) n += e.packedSize;
  return n;
}

NoLongerUndoable::NoLongerUndoable(const std::string& archive)
    : Error(archive + " has been changed by another program since; the change cannot be undone") {}

RestoreResult RestoreBlocks(const std::string& path, const std::vector<IndexEntry>& expected,
                            KeptBlocks& kept, const std::vector<bool>& dropped) {
  if (!dropped.empty() && dropped.size() != expected.size())
    throw Error("The entries to drop do not match the index of " + path);
  std::optional<OpenedArchive> archive = OpenForRewrite(path);
  if (!archive) return RestoreResult{true, 0, 0, {}};
  // Equality also makes the flags in dropped fit, since they are positions in expected.
  if (archive->entries != expected) throw NoLongerUndoable(path);
  const std::vector<IndexEntry> left = EntriesNotDropped(archive->entries, dropped);
  std::vector<IndexEntry> all = left;
  all.insert(all.end(), kept.Entries().begin(), kept.Entries().end());
  // Called for its range check alone, as the result is discarded: the end of everything to be
  // appended is tested before the first write.
  ArchiveOffset(archive->size + kept.Bytes() + EncodedIndexSize(all));

  ArchiveWriter writer(archive->file);
  try {
    const int64_t indexAt = AppendKeptBlocks(writer, *archive, kept, left);
    writer.SyncAndPointHeaderAt(archive->header.signature, indexAt);
  } catch (...) {
    PutBackOldArchive(writer, *archive);
    throw;
  }
  // Stands outside the try: the header has been switched by now, so a failure here leaves the
  // restored archive in place.
  RestoreResult result{false, kept.Entries().size(), archive->entries.size() - left.size(),
                       ReadWholeIndex(archive->file)};
  archive->file.Close();
  return result;
}

}  // namespace quarvel
