/*
 * Lays out gzp archives byte by byte and runs the add and delete commands on them through a window
 * held in memory. A hand-made archive is pieced together with Put: the header at offset 0, stored
 * blocks at the offsets their entries name, and the index where the header points. Nothing checks
 * that these pieces agree, so a test can make them contradict each other. The fixture's methods
 * share one window, session and archive path, so each call works on what earlier calls left there.
 */
#include "tests/rewrite/RewriteFixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <random>

#include "core/Error.h"
#include "view/AddToArchive.h"
#include "view/DeleteRows.h"

namespace quarvel::test {

std::string Noise(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

namespace {

void PutI32(Bytes& out, int32_t v) {
  // Low byte first: 258 becomes 02 01 00 00. The cast to unsigned lets negative values through as
  // their two's complement bytes.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(uint32_t(v) >> (8 * i)));
}

}  // namespace

Bytes RawIndex(int32_t preservedWord, const std::vector<RawEntry>& entries) {
  Bytes out;
  PutI32(out, preservedWord);
  PutI32(out, static_cast<int32_t>(entries.size()));
  for (const RawEntry& e : entries) {
    PutI32(out, e.packedSize);
    PutI32(out, e.originalSize);
    PutI32(out, static_cast<int32_t>(e.fileDate));
    PutI32(out, e.startOffset);
    out.push_back(e.method);
    // Only the low 8 bits of the length are kept, so more than 255 name bytes would put the
    // entries after this one out of step.
    out.push_back(static_cast<uint8_t>(e.nameBytes.size()));
    out.insert(out.end(), e.nameBytes.begin(), e.nameBytes.end());
  }
  return out;
}

Bytes StoredBlock(std::string_view data) {
  Bytes out;
  // The packed size counts the 16 header bytes: 5 bytes of data give the words 21, 5, 0, 2.
  PutI32(out, static_cast<int32_t>(data.size() + 16));
  PutI32(out, static_cast<int32_t>(data.size()));
  PutI32(out, 0);
  PutI32(out, 2);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

void Put(Bytes& file, int64_t at, const Bytes& what) {
  const size_t end = static_cast<size_t>(at) + what.size();
  // Grows but never shrinks. Putting 3 bytes at 20 into an 8-byte file makes it 23 long, with 0xEE
  // in bytes 8 to 19.
  if (file.size() < end) file.resize(end, 0xEE);
  std::copy(what.begin(), what.end(), file.begin() + at);
}

Bytes RawHeader(int32_t indexOffset) {
  Bytes out = {0x01, 0xF1, 0x08, 0x66};
  PutI32(out, indexOffset);
  return out;
}

RawEntry StoredEntry(const std::string& name, std::string_view data, int32_t start) {
  Bytes nameBytes(name.begin(), name.end());
  // The closing zero is part of the stored name and counts in its length byte.
  nameBytes.push_back(0);
  return RawEntry{static_cast<int32_t>(data.size() + 16),
                  static_cast<int32_t>(data.size()),
                  0,
                  start,
                  kMethodStored,
                  nameBytes};
}

int32_t LoadI32At(const Bytes& bytes, size_t offset) {
  return static_cast<int32_t>(uint32_t{bytes.at(offset)} | uint32_t{bytes.at(offset + 1)} << 8 |
                              uint32_t{bytes.at(offset + 2)} << 16 |
                              uint32_t{bytes.at(offset + 3)} << 24);
}

int RefusedAccessInChild(const std::function<void()>& command) {
  const pid_t child = fork();
  if (child == 0) {
    if (geteuid() == 0 && setuid(65534) != 0) _exit(kCannotDropRoot);
    try {
      command();
    } catch (const IoError& e) {
      // Exit codes tell the outcomes apart: 4 is an IoError with another message, 5 any other
      // exception, 3 a command that returned normally. _exit skips the exit handlers and stream
      // flushing inherited from the parent.
      _exit(std::string(e.what()) == "File access denied" ? 0 : 4);
    } catch (...) {
      _exit(5);
    }
    _exit(3);
  }
  int status = 0;
  // Also covers a child killed by a signal, which has no exit status to read.
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 6;
  return WEXITSTATUS(status);
}

std::string RewriteTest::MakeFile(const std::string& name, std::string_view data) const {
  const std::string path = dir.File(name);
  WriteFileText(path, data);
  return path;
}

void RewriteTest::Add(const std::vector<std::string>& paths, int level) {
  window.SetCompressionLevel(level);
  session.ArchivePath = archive;
  GZPAddExecute(window, session, paths, NoStop());
}

void RewriteTest::DeleteNames(const std::set<std::string>& names) {
  // Listing first makes the row indexes match the archive on disk. The loop sets every row's
  // state, so earlier selections don't leak in, and names without a row are ignored.
  List();
  for (size_t i = 0; i < window.RowCount(); ++i)
    window.SetSelected(i, names.count(std::string(window.RowAt(i).Name())) > 0);
  Delete1Click(window, session, NoStop());
}

void RewriteTest::SelectOnlyRowNamed(const std::string& name) {
  IndexEntry entry;
  entry.name = name;
  window.ClearRows();
  window.AppendRows({BuildRow(entry, archive)});
  window.SetSelected(0, true);
}

std::vector<std::string> RewriteTest::RowNames() const {
  std::vector<std::string> names;
  for (const Row& row : window.Rows()) names.push_back(std::string(row.Name()));
  return names;
}

}  // namespace quarvel::test
