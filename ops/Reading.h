// Reading one entry whole into memory, to look at it: no file is written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/File.h"
#include "core/Format.h"
#include "core/Row.h"
#include "ops/ListedRows.h"

namespace quarvel {

// Opens path for reading only and takes its shared lock, so that no rewrite runs while it is
// read: another program's exclusive lock throws Error "P is in use by another program".
File OpenShared(const std::string& path);

// What a block's file holds, decided by the block header alone: for method 1 the payload
// decoded to originalSize bytes, for method 2 its first originalSize bytes, for any other
// method nothing. Never invents bytes and never allocates more than the payload can
// justify: a stored block whose originalSize exceeds its payload, or a compressed one
// whose originalSize exceeds what its stream can expand to, throws "Read beyond end of
// file"; a negative originalSize throws "Range check error"; a stream that ends early
// throws as Decompress does.
std::vector<uint8_t> BlockContent(const BlockHeader& header, std::vector<uint8_t> payload);

// Why an entry could not be read.
enum class ReadFailure {
  None,
  Unreadable,      // the archive cannot be opened or read, or another program holds it
  ArchiveChanged,  // the archive no longer holds the entry as it was listed
  Damaged,         // the block is damaged: its header, sizes or stream
  OutOfMemory,
};

// The bytes of one entry, or why there are none.
struct EntryContent {
  ReadFailure failure = ReadFailure::None;
  std::string message;  // the failure's message, as an error box would show it
  std::vector<uint8_t> bytes;

  bool Ok() const { return failure == ReadFailure::None; }
};

// Reads the entry that row was listed from, out of the archive named by its
// FullSourcePath, with the checks extraction makes: under the archive's shared lock,
// against the archive's index as it is now (the row must still match it), the index
// entry locating the block; then decodes it as BlockContent does, by the block header
// found there where it disagrees with the index entry, so a viewer shows the bytes that
// extraction writes.
// Never throws for anything the archive holds: every failure comes back typed, with its
// message. Nothing is written anywhere.
EntryContent ReadEntry(const Row& row);

// The same for an entry chosen by archive path and index position.
EntryContent ReadEntry(const std::string& archive, const ChosenEntry& entry);

}  // namespace quarvel
