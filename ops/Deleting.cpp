#include "ops/Deleting.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <new>
#include <numeric>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/Error.h"
#include "ops/Job.h"
#include "ops/ListedRows.h"
#include "ops/Listing.h"
#include "ops/Rewrite.h"

namespace quarvel {

namespace {

// ---------------------------------------------------------------------------
// The chosen entries
// ---------------------------------------------------------------------------

// One flag per index entry: whether it goes. A choice that does not match the entry at
// its position was made on an archive that has changed since.
std::vector<bool> MarkChosen(const std::vector<IndexEntry>& entries,
                             const std::vector<ChosenEntry>& chosen, const std::string& path) {
  std::vector<bool> gone(entries.size(), false);
  for (const ChosenEntry& c : chosen) {
    if (c.position >= entries.size() || !IsChosenEntry(entries[c.position], c)) {
      throw ArchiveChanged(path);
    }
    gone[c.position] = true;
  }
  return gone;
}

// Keeps the entries that stay, in index order, dropping the others in place; gives how
// many were dropped.
size_t DropGone(std::vector<IndexEntry>& entries, const std::vector<bool>& gone) {
  size_t kept = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (gone[i]) continue;
    if (kept != i) entries[kept] = std::move(entries[i]);
    ++kept;
  }
  const size_t dropped = entries.size() - kept;
  entries.resize(kept);
  return dropped;
}

// How the rewrite's failures are told: a delete removes entries, a compaction (the second
// step of a replace) only moves the blocks the archive names already.
struct RewriteWords {
  const char* cannot;
  const char* unchanged;
  const char* left;
};
constexpr RewriteWords kDeleteWords = {"Cannot delete: ", "the archive was not changed",
                                       "The chosen entries were removed; the archive is whole"};
constexpr RewriteWords kCompactWords = {"Cannot compact: ", "the archive was not compacted",
                                        "The archive is whole"};

std::string NotChanged(const RewriteWords& words, const std::string& why) {
  return words.cannot + why + "; " + words.unchanged;
}

// A block is moved whole by the size its entry gives, so each must lie in the file
// before the first byte moves.
void CheckBlocksInsideFile(const std::vector<IndexEntry>& remaining, int64_t fileSize,
                           const RewriteWords& words) {
  for (const IndexEntry& e : remaining) {
    const int64_t start = e.startOffset;
    const int64_t size = e.packedSize;
    if (start < 0 || size < kBlockHeaderSize || start + size > fileSize) {
      throw Error(NotChanged(
          words, "the data block of \"" + e.name + "\" does not lie inside the archive"));
    }
  }
}

// ---------------------------------------------------------------------------
// The plan: where each kept block goes and in which steps it gets there
// ---------------------------------------------------------------------------

// One kept block that changes place.
struct Move {
  size_t entry = 0;  // in the new index
  int64_t source = 0;
  int64_t size = 0;
  int64_t dest = 0;
  int64_t End() const { return dest + size; }
};

// The moves written between two index switches. A direct batch writes the blocks straight
// to their places, which overlap no copy the current index names. A scratch batch goes by
// way of a copy beyond the end of the file, so that a destination may overlap the block's
// own old copy.
struct Batch {
  size_t first = 0;
  size_t last = 0;  // one past
  bool viaScratch = false;
  int64_t bytes = 0;
};

struct DeletePlan {
  std::vector<Move> moves;  // in ascending order of source and destination
  std::vector<Batch> batches;
  int64_t indexAt = 0;  // the final index, right after the last block
  int64_t indexSize = 0;
  int64_t slotsAt = 0;       // two index slots beyond everything else
  int64_t scratchAt = 0;     // behind the slots
  int64_t scratchBytes = 0;  // of the largest batch by way of the scratch area
  // One past the last byte that the rewrite writes.
  int64_t End() const { return scratchAt + scratchBytes; }
};

// Blocks keep the ascending order of their old positions, so that in an archive laid
// out as this program writes it every block moves down and none over one still to come.
void PlaceBlocks(const std::vector<IndexEntry>& remaining, DeletePlan& plan) {
  std::vector<size_t> order(remaining.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return remaining[a].startOffset < remaining[b].startOffset;
  });
  int64_t position = kArchiveHeaderSize;
  for (size_t k : order) {
    const IndexEntry& e = remaining[k];
    if (position != e.startOffset)
      plan.moves.push_back(Move{k, e.startOffset, e.packedSize, position});
    position += e.packedSize;
  }
  plan.indexAt = position;
}

// The longest run of moves from first that can go straight to their places within
// limit bytes: none of their destinations may overlap the old copy of a block not yet
// moved, theirs included. Returns one past its end, and its bytes in bytes.
size_t DirectRun(const std::vector<Move>& moves, size_t first, int64_t limit, int64_t& bytes) {
  const int64_t low = moves[first].dest;
  int64_t highestSourceEnd = 0;  // of the moves from first whose source starts below high
  size_t scanned = first;
  size_t end = first;
  bytes = 0;
  while (end < moves.size() && (end == first || bytes + moves[end].size <= limit)) {
    const int64_t high = moves[end].End();
    while (scanned < moves.size() && moves[scanned].source < high) {
      highestSourceEnd = std::max(highestSourceEnd, moves[scanned].source + moves[scanned].size);
      ++scanned;
    }
    if (highestSourceEnd > low) break;
    bytes += moves[end].size;
    ++end;
  }
  return end;
}

// A run from first of at most limit bytes to go by way of the scratch copy. It ends where
// the blocks have moved down by at least worthwhile bytes (the gaps left by deleted blocks
// add up), since from there on direct runs of that size are possible. It is then grown
// until its destinations overlap no old copy of a later block.
Batch ScratchRun(const std::vector<Move>& moves, size_t first, int64_t limit, int64_t worthwhile) {
  Batch batch{first, first, true, 0};
  while (
      batch.last < moves.size() &&
      (batch.last == first || (batch.bytes + moves[batch.last].size <= limit &&
                               moves[batch.last].source - moves[batch.last].dest < worthwhile))) {
    batch.bytes += moves[batch.last++].size;
  }
  const int64_t low = moves[first].dest;
  for (size_t k = batch.last; k < moves.size() && moves[k].source < moves[batch.last - 1].End();
       ++k) {
    if (moves[k].source + moves[k].size <= low) continue;
    for (; batch.last <= k; ++batch.last) batch.bytes += moves[batch.last].size;
  }
  return batch;
}

// The last position an archive can name: offsets are signed 32-bit.
constexpr int64_t kLastPosition = std::numeric_limits<int32_t>::max();

// Scratch batches take at most room bytes, the space left below 2 GiB; where even one
// block does not fit there, a direct run moves the blocks instead if one can. Returns
// the scratch batch that fits neither way, if any.
std::optional<Batch> PlanBatches(DeletePlan& plan, int64_t batchBytes, int64_t room) {
  const int64_t limit = std::max<int64_t>(1, batchBytes);
  const int64_t scratchLimit = std::max<int64_t>(1, std::min(limit, room));
  // A short direct run costs two syncs for little; a scratch run writes its bytes
  // twice but takes a whole batch per four syncs.
  const int64_t worthwhile = std::max<int64_t>(1, scratchLimit / 8);
  for (size_t first = 0; first < plan.moves.size();) {
    int64_t bytes = 0;
    const size_t end = DirectRun(plan.moves, first, limit, bytes);
    Batch batch{first, end, false, bytes};
    if (end == first || (end < plan.moves.size() && bytes < worthwhile)) {
      const Batch scratch = ScratchRun(plan.moves, first, scratchLimit, worthwhile);
      if (scratch.bytes <= room) {
        batch = scratch;
        plan.scratchBytes = std::max(plan.scratchBytes, scratch.bytes);
      } else if (end == first) {
        return scratch;
      }
    }
    plan.batches.push_back(batch);
    first = batch.last;
  }
  return std::nullopt;
}

std::string CannotMove(const std::vector<IndexEntry>& remaining, const DeletePlan& plan,
                       const Batch& stuck, const RewriteWords& words) {
  const std::string name = "\"" + remaining[plan.moves[stuck.first].entry].name + "\"";
  const std::string bytes = std::to_string(stuck.bytes) + " bytes";
  if (stuck.last - stuck.first == 1) {
    return NotChanged(words, "the data block of " + name +
                                 " can only move by way of a copy behind the archive, and its " +
                                 bytes + " would reach 2 GiB there");
  }
  return NotChanged(words,
                    "the data blocks from " + name +
                        " on share bytes and can only move together by way of a copy behind the "
                        "archive, and their " +
                        bytes + " would reach 2 GiB there");
}

// Refuses before anything is written: a result of 2 GiB or more, too little room below
// 2 GiB for the index slots, or a block that cannot move in the room there is.
DeletePlan PlanDelete(const std::vector<IndexEntry>& remaining, int64_t fileSize,
                      const RewriteWords& words) {
  DeletePlan plan;
  PlaceBlocks(remaining, plan);
  plan.indexSize = EncodedIndexSize(remaining);
  if (plan.indexAt + plan.indexSize > kLastPosition) {
    throw Error(NotChanged(
        words,
        "the archive that would remain reaches 2 GiB, more than the archive format can describe"));
  }
  plan.slotsAt = std::max(fileSize, plan.indexAt + plan.indexSize);
  plan.scratchAt = plan.slotsAt + 2 * plan.indexSize;
  if (plan.scratchAt > kLastPosition) {
    throw Error(NotChanged(
        words,
        "the archive lies too close to 2 GiB for the two copies of its index written behind it"));
  }
  const std::optional<Batch> stuck =
      PlanBatches(plan, Tuning().batchBytes, kLastPosition - plan.scratchAt);
  if (stuck) throw Error(CannotMove(remaining, plan, *stuck, words));
  return plan;
}

// ---------------------------------------------------------------------------
// The rewrite
// ---------------------------------------------------------------------------

// An index the header may name, and the end of the bytes it and its blocks take.
struct NamedIndex {
  int64_t at = 0;
  int64_t end = 0;
};

// Rethrows the failure with what it left of the archive appended to its message; an
// IoError stays an IoError of the same code.
[[noreturn]] void RethrowTelling(const std::exception_ptr& failure, const std::string& left) {
  try {
    std::rethrow_exception(failure);
  } catch (const IoError& e) {
    throw IoError(WithFullStop(e.what()) + " " + left, e.Code(), e.Path());
  } catch (const Error& e) {
    throw Error(WithFullStop(e.what()) + " " + left);
  } catch (const std::bad_alloc&) {
    throw Error(WithFullStop(msg::kOutOfMemory) + " " + left);
  } catch (const std::exception& e) {
    throw Error(WithFullStop(e.what()) + " " + left);
  }
}

class DeleteRun {
 public:
  DeleteRun(OpenedArchive& archive, std::vector<IndexEntry> remaining, const ProgressFn& progress,
            const RewriteWords& words)
      : archive_(archive),
        words_(words),
        entries_(std::move(remaining)),
        progress_(progress),
        writer_(archive.file) {}

  // False while the header names the old index: before the rewrite begins, and after a
  // failure once the header is back there.
  bool HeaderMayHaveMoved() const { return headerMoved_; }

  // The index the run wrote last, once it has run: its entries leave the run.
  std::vector<IndexEntry> TakeIndex() {
    for (size_t k = 0; k < entries_.size(); ++k) entries_[k].startOffset = ArchiveOffset(where_[k]);
    return std::move(entries_);
  }

  void Run() {
    plan_ = PlanDelete(entries_, archive_.size, words_);
    for (const Move& m : plan_.moves) total_ += static_cast<uint64_t>(m.size);
    for (const IndexEntry& e : entries_) where_.push_back(e.startOffset);
    named_ = NamedIndex{archive_.header.indexOffset, archive_.size};
    try {
      Rewrite();
    } catch (...) {
      const std::string left = oldBytesOverwritten_ ? CutBehindNamedIndex() : PutBackOldArchive();
      if (left.empty()) throw;
      RethrowTelling(std::current_exception(), left);
    }
  }

 private:
  void Rewrite() {
    // On a full disk this fails first, while the old archive is still all there.
    writer_.Reserve(archive_.size, plan_.End() - archive_.size);
    // The header leaves the old index for a slot naming the kept entries only; from
    // then on the old index and the deleted blocks may be overwritten.
    SwitchToSlot();
    for (const Batch& batch : plan_.batches) {
      if (batch.viaScratch) {
        MoveBatch(batch, ScratchPlaces(batch));
        SwitchToSlot();
      }
      MoveBatch(batch, DestPlaces(batch));
      SwitchToSlot();
      ReportProgress(batch);
    }
    Finish();
  }

  // Called before every write and cut: from the first that reaches a byte of the old
  // file past its header, the old archive can no longer be put back.
  void NoteWrite(int64_t at, int64_t n) {
    if (at < archive_.size && at + n > kArchiveHeaderSize) oldBytesOverwritten_ = true;
  }

  // Puts the old archive back when only the header and bytes beyond the old end have been
  // written. Each step starts only when the one before it reached the device. Returns what
  // a failing step left, or an empty text when the archive is byte for byte as before.
  std::string PutBackOldArchive() {
    try {
      if (headerMoved_) {
        writer_.PointHeaderAt(archive_.header.signature, archive_.header.indexOffset);
        writer_.Sync();
        headerMoved_ = false;
      }
      writer_.TruncateAt(archive_.size);
      writer_.Sync();
      return {};
    } catch (...) {
    }
    if (headerMoved_) {
      return "The archive is whole, but the chosen entries may already have been removed";
    }
    const std::optional<int64_t> size = SizeNow();
    if (size && *size == archive_.size) return {};
    return "The archive holds what it held, but is " + LongerBy(size, archive_.size) +
           " than before";
  }

  // Some blocks already lie over old bytes, so the header stays on a slot or on the final
  // index, each naming the kept entries only. The file is cut behind what that index needs
  // (during a switch, what either of the two needs), which drops the other slot and the
  // used scratch copies.
  std::string CutBehindNamedIndex() {
    SettleFailedSwitch();
    const int64_t needed = std::max(named_.end, switching_ ? switching_->end : 0);
    try {
      if (needed < archive_.file.Size()) {
        writer_.TruncateAt(needed);
        writer_.Sync();
      }
    } catch (...) {
      // The bytes behind stay; they are named by no index.
    }
    return WhatRemovalLeft();
  }

  // A failed header write may or may not have reached the file, so the header is read back
  // to tell which index it names.
  void SettleFailedSwitch() {
    if (!switching_) return;
    try {
      if (ReadArchiveHeader(archive_.file).indexOffset == named_.at) switching_.reset();
    } catch (...) {
      // Either index may be named; the cut keeps both.
    }
  }

  std::string WhatRemovalLeft() const {
    const bool compacted = !switching_ && named_.at == plan_.indexAt;
    const bool perhaps = switching_ && switching_->at == plan_.indexAt;
    std::string text = words_.left;
    text += compacted ? " and compacted"
            : perhaps ? " but perhaps not yet compacted"
                      : " but not yet compacted";
    const int64_t compactSize = plan_.indexAt + plan_.indexSize;
    const std::optional<int64_t> size = SizeNow();
    if (size && *size <= compactSize) return text;
    return text + (compacted ? " but " : " and ") + LongerBy(size, compactSize) + " than needed";
  }

  std::optional<int64_t> SizeNow() const {
    try {
      return archive_.file.Size();
    } catch (...) {
      return std::nullopt;
    }
  }

  static std::string LongerBy(const std::optional<int64_t>& size, int64_t base) {
    if (!size) return "longer";
    return std::to_string(*size - base) + " bytes longer";
  }

  std::vector<int64_t> ScratchPlaces(const Batch& batch) const {
    std::vector<int64_t> places;
    int64_t position = plan_.scratchAt;
    for (size_t i = batch.first; i < batch.last; ++i) {
      places.push_back(position);
      position += plan_.moves[i].size;
    }
    return places;
  }

  std::vector<int64_t> DestPlaces(const Batch& batch) const {
    std::vector<int64_t> places;
    for (size_t i = batch.first; i < batch.last; ++i) places.push_back(plan_.moves[i].dest);
    return places;
  }

  // Blocks adjacent both where they are and where they go move as one copy: one read and
  // one write per chunk instead of per block. No destination of a batch overlaps a copy
  // that the batch reads, so the joined ranges do not overlap either.
  void MoveBatch(const Batch& batch, const std::vector<int64_t>& places) {
    for (size_t i = batch.first; i < batch.last;) {
      const int64_t from = where_[plan_.moves[i].entry];
      const int64_t to = places[i - batch.first];
      int64_t size = 0;
      size_t end = i;
      for (; end < batch.last; ++end) {
        const Move& m = plan_.moves[end];
        if (where_[m.entry] != from + size || places[end - batch.first] != to + size) break;
        size += m.size;
      }
      CopyBlock(from, to, size);
      for (; i < end; ++i) where_[plan_.moves[i].entry] = places[i - batch.first];
    }
  }

  // A block that begins inside the archive header holds the header's bytes as read, not
  // those of the index the header names by now.
  void CopyBlock(int64_t from, int64_t to, int64_t size) {
    NoteWrite(to, size);
    writer_.Copy(from, to, size);
    if (from >= kArchiveHeaderSize) return;
    std::vector<uint8_t> header;
    AppendArchiveHeader(header, archive_.header);
    const int64_t overlap = std::min(kArchiveHeaderSize - from, size);
    writer_.WriteAt(to, header.data() + from, static_cast<size_t>(overlap));
  }

  // The blocks just written become current: the other slot is written naming every
  // block where it now is, and the header switches to it once both are on the device.
  void SwitchToSlot() {
    const int64_t slotAt = plan_.slotsAt + (nextSlot_ ? plan_.indexSize : 0);
    SwitchTo(slotAt);
    nextSlot_ = !nextSlot_;
  }

  // Until the header write has reached the device, the header may name either index.
  void SwitchTo(int64_t indexAt) {
    // The entries stay as they are but for their offsets: encoded once, then patched.
    if (index_.empty()) index_ = EncodeIndex(archive_.indexHeader.preservedWord, entries_);
    starts_.resize(where_.size());
    for (size_t k = 0; k < starts_.size(); ++k) starts_[k] = ArchiveOffset(where_[k]);
    SetStartOffsets(index_, starts_);
    const std::vector<uint8_t>& index = index_;
    NoteWrite(indexAt, static_cast<int64_t>(index.size()));
    writer_.WriteAt(indexAt, index);
    writer_.Sync();
    switching_ = NamedIndex{indexAt, EndOfNamed(indexAt)};
    headerMoved_ = true;
    writer_.PointHeaderAt(archive_.header.signature, indexAt);
    writer_.Sync();
    named_ = *switching_;
    switching_.reset();
  }

  // The end of an index at indexAt naming every block where it now is.
  int64_t EndOfNamed(int64_t indexAt) const {
    int64_t end = indexAt + plan_.indexSize;
    for (size_t k = 0; k < entries_.size(); ++k)
      end = std::max(end, where_[k] + entries_[k].packedSize);
    return end;
  }

  // Writes the final index right after the last block, then cuts the file after it. The
  // index overlaps none of the blocks, which the slot in use names at their places.
  void Finish() {
    SwitchTo(plan_.indexAt);
    const int64_t end = plan_.indexAt + plan_.indexSize;
    NoteWrite(end, archive_.size - end);
    writer_.TruncateAt(end);
    writer_.Sync();
  }

  void ReportProgress(const Batch& batch) {
    done_ += static_cast<uint64_t>(batch.bytes);
    if (progress_) progress_({done_, total_, archive_.file.Path()});
  }

  OpenedArchive& archive_;
  const RewriteWords& words_;
  std::vector<IndexEntry> entries_;  // of the new index, in index order
  const ProgressFn& progress_;
  ArchiveWriter writer_;
  DeletePlan plan_;
  std::vector<int64_t> where_;  // per entry: the copy the next index names
  // The new index, encoded once and given the entries' offsets at each switch.
  std::vector<uint8_t> index_;
  std::vector<int32_t> starts_;
  NamedIndex named_;                     // the index the header names once its write is synced
  std::optional<NamedIndex> switching_;  // the one it may name instead, during a switch
  bool nextSlot_ = false;
  bool headerMoved_ = false;
  bool oldBytesOverwritten_ = false;
  uint64_t done_ = 0;
  uint64_t total_ = 0;
};

// Removes the chosen entries from the archive opened for the rewrite.
DeleteResult DeleteChosen(OpenedArchive& archive, const std::vector<ChosenEntry>& chosen,
                          const StopRequest& stop, const ProgressFn& progress,
                          bool* changedOnFailure) {
  if (changedOnFailure) *changedOnFailure = false;
  const std::vector<bool> gone = MarkChosen(archive.entries, chosen, archive.file.Path());
  // The last safe point: once blocks move, the delete goes on to its end.
  stop.AtSafePoint();
  // The old entries are not looked at again: they become those of the new index.
  const size_t removed = DropGone(archive.entries, gone);
  CheckBlocksInsideFile(archive.entries, archive.size, kDeleteWords);
  DeleteRun run(archive, std::move(archive.entries), progress, kDeleteWords);
  try {
    run.Run();
  } catch (...) {
    if (changedOnFailure) *changedOnFailure = run.HeaderMayHaveMoved();
    throw;
  }
  // The index just written is the one on disk: the archive is still held under the lock.
  DeleteResult result{false, removed, run.TakeIndex()};
  archive.file.Close();
  return result;
}

}  // namespace

DeleteResult DeleteEntries(const std::string& path, const std::vector<ChosenEntry>& chosen,
                           const StopRequest& stop, const ProgressFn& progress,
                           bool* changedOnFailure) {
  if (changedOnFailure) *changedOnFailure = false;
  std::optional<OpenedArchive> archive = OpenForRewrite(path);
  if (!archive) return DeleteResult{true, 0, {}};
  return DeleteChosen(*archive, chosen, stop, progress, changedOnFailure);
}

void CompactArchive(OpenedArchive& archive, const ProgressFn& progress) {
  CheckBlocksInsideFile(archive.entries, archive.size, kCompactWords);
  DeleteRun(archive, archive.entries, progress, kCompactWords).Run();
}

// The chooser runs under the rewrite's lock, before the first write: what it keeps of the
// archive (the window's undo keeps the blocks it removes) is what the delete removes.
DeleteResult DeleteEntriesChosenBy(const std::string& path, const ChooseEntries& choose,
                                   const StopRequest& stop, const ProgressFn& progress,
                                   bool* changedOnFailure) {
  if (changedOnFailure) *changedOnFailure = false;
  std::optional<OpenedArchive> archive = OpenForRewrite(path);
  if (!archive) return DeleteResult{true, 0, {}};
  const std::vector<ChosenEntry> chosen = choose(CurrentIndex(archive->file, archive->entries));
  return DeleteChosen(*archive, chosen, stop, progress, changedOnFailure);
}

}  // namespace quarvel
