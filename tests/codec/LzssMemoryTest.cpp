// Compress's working memory: whatever the size of the source, the largest block it asks for
// stays within the bound its header states. A program of its own, because it replaces the
// global operator new[] to watch the requests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "core/Lzss.h"
#include "tests/codec/CodecInputs.h"

namespace {
size_t g_largestRequest = 0;
bool g_watching = false;
}  // namespace

void* operator new[](size_t size) {
  if (g_watching && size > g_largestRequest) g_largestRequest = size;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  if (g_watching && size > g_largestRequest) g_largestRequest = size;
  return std::malloc(size == 0 ? 1 : size);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
  std::free(p);
}

namespace quarvel::testing {
namespace {

// The largest block Compress asks for, at each level, on sources of growing size.
TEST(CompressMemory, BoundedIndependentlyOfTheSourceSize) {
  const size_t bound[] = {560 * 1024, 64 * 1024, 2 * 1024};
  for (size_t n : {0u, 100u, 5000u, 300000u, 3000000u}) {
    const CodecBytes source = RandomTwoLetterText(n, 5);
    std::vector<uint8_t> dst(n + 2);
    for (int level = 0; level <= 2; ++level) {
      g_largestRequest = 0;
      g_watching = true;
      Compress(source.data(), n, level, dst.data());
      g_watching = false;
      EXPECT_LE(g_largestRequest, bound[level]) << "n " << n << ", level " << level;
      EXPECT_GT(g_largestRequest, 0u) << "the chains were not allocated: the slow scan ran";
    }
  }
}

}  // namespace
}  // namespace quarvel::testing
