// Contents handed out in parts as they are read and decoded, so that memory does not grow
// with the size of an entry: for extraction into files, for standard output and for the
// archive check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/File.h"
#include "core/Format.h"
#include "ops/Extracting.h"
#include "ops/Reading.h"

namespace quarvel {

// Receives bytes in parts, in order.
using ByteSink = std::function<void(const uint8_t*, size_t)>;

// The payload of a block, after its header, is read in parts of at most this many bytes.
inline constexpr int64_t kPayloadPart = int64_t{1} << 20;

// What ReadBlockPayload refuses before it reads: a packedSize below 16 throws Error "Range
// check error", a payload reaching past the end of the file "Read beyond end of file". The
// file position is right after the block header.
void CheckPayloadInsideFile(File& file, const BlockHeader& header);

// Hands the block's contents, byte for byte as BlockContent gives them, to sink in parts
// while the payload is read and decoded in parts. The file position is right after the
// block header, whose payload has passed CheckPayloadInsideFile. Memory: one payload part
// and the decoder's two buffers of about 1 MiB, whatever the block's size. Throws what
// BlockContent throws, and a read's IoError. Every refusal that the header alone decides
// comes before the first byte is handed out, and so does the end of a stream that decodes
// to less than 1 MiB; a longer stream that ends early has handed out what came before that
// end. A compressed block of more than 4 MiB calls sink on a thread of the call's own, one
// part at a time and never after the call returns, while the next part decodes; what the
// sink throws comes out of the call as it is, before any failure of the stream after it.
void StreamBlockContent(File& file, const BlockHeader& header, const ByteSink& sink);

// As StreamBlockContent, but a compressed payload that ends before originalSize bytes, or
// whose originalSize is more than its payload can expand to, returns false instead of
// throwing. Read failures still throw.
bool TryStreamBlockContent(File& file, const BlockHeader& header, const ByteSink& sink);

// The block header at offset, read without moving the file's position, with the refusals of
// CheckPayloadInsideFile.
BlockHeader ReadBlockHeaderAt(const File& file, int64_t offset);

// As StreamBlockContent for the block whose header, at offset, is header, read without
// moving the file's position: threads may stream blocks of one open file at once.
void StreamBlockAt(const File& file, int64_t offset, const BlockHeader& header,
                   const ByteSink& sink);

// Where StreamEntries hands the contents: each entry's bytes in parts, then its end.
struct EntrySink {
  ByteSink bytes;
  std::function<void(size_t)> ended;  // after the last part of entries[k], given k; optional
};

// The failure that ended a stream of entries, if any.
struct StreamFailure {
  ReadFailure failure = ReadFailure::None;
  std::string message;  // as ReadEntry gives it for that entry
  size_t entry = 0;     // its place in entries

  bool Ok() const { return failure == ReadFailure::None; }
};

// Hands the contents of the entries to sink, in the order given, each byte for byte as
// ReadEntry would give it, with its checks: against its archive's index as it is now
// (ArchiveChanged unless the index holds the entry at its position) and with the block
// header compared to its index entry.
// Each archive is opened when the first of its entries comes, under its shared lock, and
// its index read then, once; it stays open and locked until the call returns, so no
// rewrite runs between the entries or during one.
// The first entry that cannot be read ends the run, typed and with ReadEntry's message:
// the entries before it have been handed out whole, and of it what StreamBlockContent
// hands out before it fails. Memory: the indexes and one block's parts.
// stop is honoured before each entry and each part: Interrupted is thrown. Whatever the sink
// throws passes through unchanged.
StreamFailure StreamEntries(const std::vector<EntryToExtract>& entries, const EntrySink& sink,
                            const StopRequest& stop);

}  // namespace quarvel
