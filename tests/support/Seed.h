// The seed of a randomised test, printed, and taken from QUARVEL_SEED when that is set, so
// that a failed run can be replayed: QUARVEL_SEED=<printed seed> ./program --gtest_filter=...
#pragma once

#include <cstdint>

namespace quarvel::test {

// QUARVEL_SEED, or a fresh random seed.
uint32_t TestSeed();
// QUARVEL_SEED, or fixed (for tests whose inputs should stay the same from run to run).
uint32_t TestSeed(uint32_t fixed);

}  // namespace quarvel::test
