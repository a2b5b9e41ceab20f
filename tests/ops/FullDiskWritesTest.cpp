// A real full disk: a small tmpfs, which a test run as root may mount. Extraction that
// runs out of room leaves no file under the entry's name, replaces no existing one and
// names the entry; an add that runs out leaves the archive byte for byte as it was; New
// that runs out leaves no file.
// Without the right to mount, the fault seam's ENOSPC tests stand in.
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/Error.h"
#include "ops/Adding.h"
#include "ops/Creating.h"
#include "ops/Extracting.h"
#include "ops/Listing.h"
#include "tests/ops/OpsTestSupport.h"
#include "view/AddToArchive.h"
#include "view/ExtractRows.h"
#include "view/Opening.h"

namespace quarvel::test {
namespace {

namespace fs = std::filesystem;

constexpr size_t kDiskBytes = 1 << 20;

class FullDiskWrites : public ::testing::Test {
 protected:
  void SetUp() override {
    disk_ = dir_.Path() / "disk";
    fs::create_directory(disk_);
    const std::string options = "size=" + std::to_string(kDiskBytes);
    if (geteuid() != 0 ||
        mount("tmpfs", disk_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
      GTEST_SKIP() << "cannot mount a small tmpfs here";
    }
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) umount2(disk_.c_str(), MNT_DETACH);
  }

  // Leaves about `room` bytes free on the disk.
  void FillLeaving(size_t room) {
    const fs::space_info space = fs::space(disk_);
    ASSERT_GT(space.available, room);
    WriteFileBytes((disk_ / "filler").string(), Bytes(space.available - room, 0));
  }

  std::vector<std::string> Names(const fs::path& folder) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir dir_;
  fs::path disk_;
  bool mounted_ = false;
  MemoryWindow window_;
  Session session_;
};

TEST_F(FullDiskWrites, ExtractionLeavesNoPartialFileAndNamesTheEntry) {
  // Compressed, the entry is small in the archive and large once written.
  const std::string archive =
      WriteArchive(dir_, "a.gzp",
                   ArchiveBuilder()
                       .Compressed("small.txt", "fits")
                       .Compressed("large.bin", std::string(3 * kDiskBytes, 'x'))
                       .Compressed("after.txt", "never reached"));
  GZPOpenMain(window_, session_, archive);
  const std::string existing = (disk_ / "large.bin").string();
  WriteFileText(existing, "the old contents");
  FillLeaving(64 * 1024);
  for (const bool overwrite : {false, true}) {
    SCOPED_TRACE(overwrite ? "overwrite" : "keep");
    if (!overwrite) fs::remove(existing);
    try {
      ExtractRows(window_, ExtractOptions{disk_.string(), true, overwrite}, NoStop());
      ADD_FAILURE() << "no failure";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), "large.bin: Disk full");
    }
    const std::vector<std::string> expected =
        overwrite ? std::vector<std::string>{"filler", "large.bin", "small.txt"}
                  : std::vector<std::string>{"filler", "small.txt"};
    EXPECT_EQ(Names(disk_), expected);
    if (overwrite) {
      EXPECT_EQ(ReadFileBytes(existing), ToBytes("the old contents"));
    } else {
      WriteFileText(existing, "the old contents");
    }
    fs::remove(disk_ / "small.txt");
  }
}

TEST_F(FullDiskWrites, AddThatRunsOutOfRoomLeavesTheArchiveByteForByte) {
  const std::string archive = (disk_ / "a.gzp").string();
  ArchiveBuilder().Stored("kept.txt", "kept").WriteTo(archive);
  const Bytes before = ReadFileBytes(archive);
  const std::string loose = dir_.File("large.bin");
  WriteFileBytes(loose, Bytes(256 * 1024, 7));
  FillLeaving(64 * 1024);
  session_.ArchivePath = archive;
  window_.SetCompressionLevel(3);
  try {
    GZPAddExecute(window_, session_, std::vector<std::string>{loose}, NoStop());
    ADD_FAILURE() << "no failure";
  } catch (const IoError& e) {
    EXPECT_EQ(std::string(e.what()), "Disk full");
  }
  EXPECT_EQ(ReadFileBytes(archive), before);
  EXPECT_EQ(fs::file_size(archive), before.size());
}

TEST_F(FullDiskWrites, NewOnAFullDiskLeavesNoFile) {
  FillLeaving(0);
  const std::string path = (disk_ / "n.gzp").string();
  for (const ExistingFile existing : {ExistingFile::Keep, ExistingFile::Replace}) {
    try {
      CreateEmptyArchive(path, existing);
      ADD_FAILURE() << "no failure";
    } catch (const IoError& e) {
      EXPECT_EQ(std::string(e.what()), "Disk full");
    }
    EXPECT_EQ(Names(disk_), std::vector<std::string>{"filler"});
  }
}

}  // namespace
}  // namespace quarvel::test
