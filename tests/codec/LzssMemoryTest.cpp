// Compress's working memory: whatever the size of the source, the largest block it asks for
// stays within the bound its header states; and when it cannot be had, the fallback scan
// writes the straightforward encoder's stream. A program of its own, because it replaces the
// global operator new[] to watch the requests and to refuse them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "core/Lzss.h"
#include "tests/support/CodecInputs.h"
#include "tests/support/ReferenceLzss.h"
#include "tests/support/Seed.h"

namespace {
size_t g_largestRequest = 0;
bool g_watching = false;
// The encoder asks for its working memory without throwing; while set, that request fails.
bool g_refusingNothrow = false;
size_t g_refused = 0;
}  // namespace

void* operator new[](size_t size) {
  if (g_watching && size > g_largestRequest) g_largestRequest = size;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  if (g_watching && size > g_largestRequest) g_largestRequest = size;
  if (g_refusingNothrow) {
    ++g_refused;
    return nullptr;
  }
  return std::malloc(size == 0 ? 1 : size);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
  std::free(p);
}

namespace quarvel::test {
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

// Without working memory Compress scans every candidate itself: its tie-break, window and
// match cap must give the straightforward encoder's stream, byte for byte, at every level.
TEST(CompressMemory, FallbackScanWritesTheStraightforwardStream) {
  constexpr size_t kGuard = 32;
  constexpr uint8_t kGuardByte = 0xA5;
  std::vector<NamedInput> inputs = PathologicalInputs(20000, TestSeed(11));
  inputs.push_back({"short text", {'a', 'b', 'a', 'b', 'a', 'b', 'c'}});
  inputs.push_back({"empty", {}});
  for (const NamedInput& input : inputs) {
    const size_t n = input.bytes.size();
    for (int level = 0; level <= 2; ++level) {
      std::vector<uint8_t> fallback(n + 2 + kGuard, kGuardByte);
      std::vector<uint8_t> reference(n + 2 + kGuard, kGuardByte);
      g_refused = 0;
      g_refusingNothrow = true;
      const size_t m = Compress(input.bytes.data(), n, level, fallback.data());
      g_refusingNothrow = false;
      const size_t expected = ReferenceCompress(input.bytes.data(), n, level, reference.data());
      if (n > 1) {
        EXPECT_GT(g_refused, 0u) << input.name << " at level " << level << ": no request refused";
      }
      EXPECT_EQ(m, expected) << input.name << " at level " << level;
      EXPECT_EQ(fallback, reference) << input.name << " at level " << level;
    }
  }
}

}  // namespace
}  // namespace quarvel::test
