// Delete on a file system that is full: as root, a small tmpfs is mounted and filled
// until too little room is left for the copies a delete writes behind the end. The
// archive must stay byte for byte as it was and the failure read "Disk full"; once room
// is made, the same delete succeeds. Skipped where no tmpfs can be mounted.
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

#include "core/Error.h"
#include "tests/rewrite/RewriteFixture.h"

namespace quarvel::test {
namespace {

// "big" moves down by the size of "gone", less than its own size, so it goes by way of
// a copy of about 200 KB behind the end.
ArchiveBuilder Archive(bool withGone) {
  ArchiveBuilder b;
  if (withGone) b.Stored("gone", std::string(100, 'g'));
  b.Stored("big", Noise(200000, 1));
  b.Stored("after", Noise(3000, 2));
  return b;
}

// Writes pages to path until the file system is full, then gives back free bytes.
void FillLeaving(const std::string& path, int64_t free) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  const std::vector<char> page(4096, 'f');
  int64_t size = 0;
  while (write(fd, page.data(), page.size()) == ssize_t(page.size())) size += 4096;
  ASSERT_EQ(errno, ENOSPC);
  ASSERT_GE(size, free);
  ASSERT_EQ(ftruncate(fd, size - free), 0);
  close(fd);
}

struct FullDiskCase {
  const char* label;
  int64_t free;  // bytes left on the file system, in pages
};
void PrintTo(const FullDiskCase& c, std::ostream* os) {
  *os << c.label;
}

const FullDiskCase kFullDiskCases[] = {
    // label                          free
    {"nothing_left", 0},
    {"room_for_the_index_copies", 2 * 4096},
    {"most_of_the_copy", 40 * 4096},
};

class DeleteOnAFullDisk : public RewriteTest, public ::testing::WithParamInterface<FullDiskCase> {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    std::filesystem::create_directory(mountPoint);
    if (mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=1m") != 0) {
      GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(errno);
    }
    mounted = true;
    archive = mountPoint + "/test.gzp";
  }

  void TearDown() override {
    if (mounted) umount2(mountPoint.c_str(), MNT_DETACH);
    RewriteTest::TearDown();
  }

  std::string mountPoint = dir.File("small");
  bool mounted = false;
};

TEST_P(DeleteOnAFullDisk, FailsWithTheArchiveByteForByteAsBefore) {
  Archive(true).WriteTo(archive);
  const Bytes before = ArchiveBytes();
  const std::string filler = mountPoint + "/filler";
  FillLeaving(filler, GetParam().free);

  try {
    DeleteNames({"gone"});
    ADD_FAILURE() << "no failure";
  } catch (const IoError& e) {
    EXPECT_EQ(std::string(e.what()), "Disk full");
    EXPECT_EQ(e.Code(), ENOSPC);
  }
  EXPECT_EQ(ArchiveBytes(), before);
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"gone", "big", "after"}));

  std::filesystem::remove(filler);
  DeleteNames({"gone"});
  EXPECT_EQ(ArchiveBytes(), Archive(false).Build());
}

INSTANTIATE_TEST_SUITE_P(Cases, DeleteOnAFullDisk, ::testing::ValuesIn(kFullDiskCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace quarvel::test
