// Seeded inputs for the codec's tests and benchmarks: the inputs on which an indexed match
// finder tends to degrade, and a mix of structured data for the randomised comparisons.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace quarvel::test {

using CodecBytes = std::vector<uint8_t>;

// count bytes in which no sequence of 3 bytes occurs twice (count is at most a few million).
CodecBytes NoRepeatBytes(size_t count, uint32_t seed);

CodecBytes RandomBytes(size_t count, uint32_t seed);
// Random text over the two letters 'a' and 'b'.
CodecBytes RandomTwoLetterText(size_t count, uint32_t seed);
CodecBytes AllZeros(size_t count);
// Random bytes repeating with a period of 4095, the largest distance of level 0.
CodecBytes Period4095(size_t count, uint32_t seed);

struct NamedInput {
  std::string name;
  CodecBytes bytes;
};

// The four inputs named as pathological for a match finder, count bytes each.
std::vector<NamedInput> PathologicalInputs(size_t count, uint32_t seed);

// One structured input of 0 to 30,000 bytes (a quarter of them 20 bytes or fewer): runs,
// small alphabets, periodic data, copies at the window distances, all byte values, words.
// name says which kind was drawn.
NamedInput RandomCodecInput(std::mt19937& rng);

}  // namespace quarvel::test
