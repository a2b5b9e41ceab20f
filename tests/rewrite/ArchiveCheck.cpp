/*
 * Reads an archive file whole into memory and walks it from the header through the index to the
 * blocks, so that tests can compare what it holds before and after a rewrite. Each read goes
 * through a bounds check that throws, so damage surfaces as an exception instead of a stray memory
 * access. The old-or-new check turns those exceptions into assertion failures, then has the
 * program's own listing open the same file.
 */
#include "tests/rewrite/ArchiveCheck.h"

#include <algorithm>
#include <stdexcept>

#include "core/Lzss.h"
#include "ops/Listing.h"
#include "tests/support/ArchiveBuilder.h"
#include "view/MemoryWindow.h"
#include "view/Opening.h"

namespace quarvel::test {

namespace {

class Reader {
 public:
  explicit Reader(const Bytes& bytes) : bytes_(bytes) {}

  int32_t I32At(int64_t offset) const {
    Need(offset, 4);
    const uint8_t* p = bytes_.data() + offset;
    // Assembled in uint32_t because shifting a byte of 0x80 or more left by 24 does not fit a
    // signed int; the bytes 01 F1 08 66 give 0x6608F101.
    return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                                uint32_t{p[3]} << 24);
  }
  uint8_t U8At(int64_t offset) const {
    Need(offset, 1);
    return bytes_[static_cast<size_t>(offset)];
  }
  const uint8_t* At(int64_t offset, int64_t n) const {
    Need(offset, n);
    return bytes_.data() + offset;
  }

 private:
  void Need(int64_t offset, int64_t n) const {
    // Offsets are 64-bit, so a 32-bit field from the file plus a length cannot wrap around and
    // pass this test.
    if (offset < 0 || n < 0 || offset + n > static_cast<int64_t>(bytes_.size())) {
      throw std::runtime_error("read of " + std::to_string(n) + " bytes at " +
                               std::to_string(offset) + " beyond the end of the file");
    }
  }
  // Held by reference: the bytes must outlive the reader.
  const Bytes& bytes_;
};

std::vector<uint8_t> Extract(const Reader& r, const StoredFile& f, int32_t start) {
  const int32_t packed = r.I32At(start);
  const int32_t original = r.I32At(int64_t{start} + 4);
  const int32_t method = r.I32At(int64_t{start} + 12);
  // Only the low byte of the header's method can be compared, as the entry keeps one byte; the
  // tests of the full value below still reject 0x102.
  if (packed != f.packedSize || original != f.originalSize || (method & 0xFF) != f.method) {
    throw std::runtime_error("block header of \"" + f.name + "\" disagrees with its entry");
  }
  // The packed size counts the 16-byte block header, so a smaller one would give a negative
  // payload length.
  if (packed < 16 || original < 0) throw std::runtime_error("bad sizes of \"" + f.name + "\"");
  const uint8_t* payload = r.At(int64_t{start} + 16, packed - 16);
  std::vector<uint8_t> out(static_cast<size_t>(original));
  if (method == 2) {
    if (packed - 16 != original) throw std::runtime_error("stored size of \"" + f.name + "\"");
    std::copy(payload, payload + original, out.begin());
  } else if (method == 1) {
    Decompress(payload, static_cast<size_t>(packed - 16), out.data(), out.size());
  } else {
    throw std::runtime_error("unknown method of \"" + f.name + "\"");
  }
  return out;
}

}  // namespace

ArchiveContent ReadContent(const std::string& path) {
  const Bytes bytes = ReadFileBytes(path);
  const Reader r(bytes);
  if (r.I32At(0) != 0x6608F101) throw std::runtime_error("wrong signature");
  int64_t at = r.I32At(4);
  ArchiveContent content;
  content.preservedWord = r.I32At(at);
  const int32_t count = r.I32At(at + 4);
  at += 8;
  for (int32_t i = 0; i < count; ++i) {
    StoredFile f;
    f.packedSize = r.I32At(at);
    f.originalSize = r.I32At(at + 4);
    f.fileDate = static_cast<uint32_t>(r.I32At(at + 8));
    const int32_t start = r.I32At(at + 12);
    f.method = r.U8At(at + 16);
    const uint8_t nameLength = r.U8At(at + 17);
    const uint8_t* name = r.At(at + 18, nameLength);
    // The length counts a final byte that is dropped whatever its value; lengths 0 and 1 both
    // leave the name empty.
    if (nameLength > 1) f.name.assign(name, name + nameLength - 1);
    at += 18 + nameLength;
    f.data = Extract(r, f, start);
    content.files.push_back(std::move(f));
  }
  return content;
}

int64_t EndOfNamedBytes(const std::string& path) {
  const Bytes bytes = ReadFileBytes(path);
  const Reader r(bytes);
  int64_t at = r.I32At(4);
  const int32_t count = r.I32At(at + 4);
  at += 8;
  int64_t end = 0;
  for (int32_t i = 0; i < count; ++i) {
    const int64_t start = r.I32At(at + 12);
    end = std::max(end, start + r.I32At(at));
    at += 18 + r.U8At(at + 17);
  }
  // The index may end before or after the last block, so the larger end counts. With a 21-byte
  // block at 8 and one entry with a 10-byte name at 29, this is max(29, 29 + 8 + 28) = 65.
  return std::max(end, at);
}

::testing::AssertionResult IsOldOrNew(const std::string& path, const ArchiveContent& oldContent,
                                      const ArchiveContent& newContent, std::string* which) {
  ArchiveContent now;
  try {
    now = ReadContent(path);
  } catch (const std::exception& e) {
    return ::testing::AssertionFailure() << "damaged archive: " << e.what();
  }
  // When both contents are equal, the answer is "old".
  const char* found = now == oldContent ? "old" : now == newContent ? "new" : nullptr;
  if (found == nullptr) {
    return ::testing::AssertionFailure()
           << "neither old nor new: " << now.files.size() << " entries (old "
           << oldContent.files.size() << ", new " << newContent.files.size() << ")";
  }
  if (which != nullptr) *which = found;
  MemoryWindow window;
  Session session;
  try {
    GZPOpenMain(window, session, path);
  } catch (const std::exception& e) {
    return ::testing::AssertionFailure() << "does not list: " << e.what();
  }
  // A listing that returns without throwing must still show a row for each entry.
  if (window.RowCount() != now.files.size()) {
    return ::testing::AssertionFailure() << "lists " << window.RowCount() << " rows";
  }
  return ::testing::AssertionSuccess() << found;
}

}  // namespace quarvel::test
