#include "ops/Extracting.h"

#include <filesystem>
#include <optional>
#include <set>
#include <utility>

#include "core/Error.h"
#include "core/File.h"
#include "core/Format.h"
#include "core/Lzss.h"
#include "core/Row.h"
#include "core/Text.h"
#include "ops/ListedRows.h"
#include "ops/Verifying.h"

namespace quarvel {

namespace {

// ---------------------------------------------------------------------------------------
// Target paths
// ---------------------------------------------------------------------------------------

std::string TargetFolder(const std::string& folder) {
  if (IsPathSeparator(folder.back())) return folder;
  return folder + kPathSeparator;
}

// Archive names are bare file names. Anything that could name a file outside the target
// folder, or no file at all, is refused; "\" counts on every system because such names
// come from archives made on Windows.
bool IsSafeName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name)
    if (c == '/' || c == '\\' || c == '\0') return false;
  return true;
}

// ---------------------------------------------------------------------------------------
// Block contents
// ---------------------------------------------------------------------------------------

// What the block's file holds, decided by the block header alone. The content is made
// before the target file is created, so a damaged block never empties an existing file.
std::vector<uint8_t> BlockContent(const BlockHeader& header, std::vector<uint8_t> payload) {
  if (header.method != kMethodCompressed && header.method != kMethodStored) return {};
  if (header.originalSize < 0) throw Error(std::string(msg::kRangeCheck));
  const auto size = static_cast<uint64_t>(header.originalSize);
  if (header.method == kMethodStored) {
    // A stored block cannot hold more than its payload; bytes are never invented.
    if (size > payload.size()) ThrowReadBeyondEnd();
    payload.resize(size);
    return payload;
  }
  if (size > static_cast<uint64_t>(MaxExpandedSize(static_cast<int64_t>(payload.size())))) {
    ThrowReadBeyondEnd();
  }
  std::vector<uint8_t> out(size);
  Decompress(payload.data(), payload.size(), out.data(), out.size());
  return out;
}

void WriteWholeFile(const std::string& path, const std::vector<uint8_t>& content) {
  File out = File::Create(path);
  if (!content.empty()) out.Write(content.data(), content.size());
  out.Close();
}

// ---------------------------------------------------------------------------------------
// The run
// ---------------------------------------------------------------------------------------

File OpenShared(const std::string& path) {
  File file = File::Open(path, OpenMode::ReadOnly);
  file.Lock(LockKind::Shared);
  return file;
}

// An archive open for reading, under the shared lock so that no rewrite runs while its
// blocks are read, with its index as it is now to check the rows against.
struct OpenArchive {
  explicit OpenArchive(const std::string& path) : file(OpenShared(path)), index(file) {}
  File file;
  CurrentIndex index;
};

// One archive open at a time, reopened whenever a row names another path byte for byte.
class ArchiveReader {
 public:
  OpenArchive& For(const std::string& path) {
    if (!open_ || path != path_) {
      open_.reset();
      path_ = path;
      open_.emplace(path);
    }
    return *open_;
  }

 private:
  std::optional<OpenArchive> open_;
  std::string path_;
};

bool IsTaken(const Window& window, const ExtractOptions& options, size_t row) {
  return options.allFiles || window.IsSelected(row);
}

// The bytes a progress line counts for: the Size texts of the rows taken.
uint64_t SizeOfRow(const Row& row) {
  const int64_t size = ReadNumber(row.Text(kColSize));
  return size > 0 ? static_cast<uint64_t>(size) : 0;
}

uint64_t TotalOfTakenRows(const Window& window, const ExtractOptions& options) {
  uint64_t total = 0;
  for (size_t i = 0; i < window.RowCount(); ++i)
    if (IsTaken(window, options, i)) total += SizeOfRow(window.RowAt(i));
  return total;
}

// The archives the rows are read from. A target that is one of them (by any path or link)
// must not be replaced.
class ListedArchives {
 public:
  explicit ListedArchives(const Window& window) {
    for (size_t i = 0; i < window.RowCount(); ++i) paths_.emplace(window.RowAt(i).FullSourcePath());
  }
  bool Contains(const std::string& target) const {
    for (const std::string& archive : paths_) {
      std::error_code ec;
      if (std::filesystem::equivalent(target, archive, ec)) return true;
    }
    return false;
  }

 private:
  std::set<std::string> paths_;
};

struct Block {
  BlockHeader header;
  std::vector<uint8_t> payload;
};

// The block of the row's entry in the archive as it is now; a row the archive no longer
// holds throws ArchiveChanged.
Block BlockOfRow(OpenArchive& archive, const Row& row) {
  const IndexEntry& entry = archive.index.EntryOf(row);
  Block block{ReadBlockHeader(archive.file, entry.startOffset), {}};
  block.payload = ReadBlockPayload(archive.file, block.header);
  return block;
}

}  // namespace

ExtractReport ExtractRows(const Window& window, const ExtractOptions& options,
                          const ProgressFn& progress) {
  ExtractReport report;
  ExtractRows(window, options, report, progress);
  return report;
}

void ExtractRows(const Window& window, const ExtractOptions& options, ExtractReport& report,
                 const ProgressFn& progress) {
  if (options.folder.empty()) throw Error("No folder to extract to");
  const std::string target = TargetFolder(options.folder);
  const size_t count = window.RowCount();
  const uint64_t total = progress ? TotalOfTakenRows(window, options) : 0;
  uint64_t done = 0;
  ArchiveReader archives;
  const ListedArchives listed(window);
  for (size_t i = 0; i < count; ++i) {
    if (!IsTaken(window, options, i)) continue;
    const Row& row = window.RowAt(i);
    Block block = BlockOfRow(archives.For(std::string(row.FullSourcePath())), row);
    const std::string name(row.Name());
    const std::string path = target + name;
    if (!IsSafeName(name)) {
      report.passedOver.push_back({i, name, PassedOver::Reason::UnsafeName});
    } else if (FileExists(path) && !options.overwrite) {
      report.passedOver.push_back({i, name, PassedOver::Reason::FileExists});
    } else if (FileExists(path) && listed.Contains(path)) {
      report.passedOver.push_back({i, name, PassedOver::Reason::IsAnArchive});
    } else {
      WriteWholeFile(path, BlockContent(block.header, std::move(block.payload)));
      ++report.written;
    }
    done += SizeOfRow(row);
    if (progress) progress(done, total);
  }
}

}  // namespace quarvel
