/*
 * Generates byte sequences that exercise a match-finding compressor: runs, small alphabets,
 * periods, copies at chosen distances and word-like text. RandomCodecInput draws a size and then a
 * kind from one generator, and either calls that kind's function from the table or mixes parts
 * from several. Each function takes its randomness from the generator or seed passed in and none
 * keeps state, so the same seed and the same order of calls repeat an input. The seeded functions
 * at the end can be called on their own.
 */
#include "tests/support/CodecInputs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace quarvel::test {
namespace {

// The distances at which the three windows begin and end, and their neighbours.
constexpr std::array<size_t, 9> kWindowDistances{18, 19, 64, 65, 512, 513, 4095, 4096, 4097};

size_t Uniform(std::mt19937& rng, size_t lo, size_t hi) {
  // Both ends are included, and lo must not exceed hi.
  return std::uniform_int_distribution<size_t>(lo, hi)(rng);
}

uint8_t RandomByte(std::mt19937& rng) {
  return static_cast<uint8_t>(rng() & 0xFF);
}

// A few random byte values that the small-alphabet kinds draw from.
CodecBytes Alphabet(std::mt19937& rng, size_t size) {
  // Values may repeat, so there can be fewer distinct letters than size. Callers ask for at least
  // one, because they take a remainder by the number of letters.
  CodecBytes letters(size);
  for (auto& b : letters) b = RandomByte(rng);
  return letters;
}

size_t DrawSize(std::mt19937& rng) {
  // A quarter of the inputs have at most 20 bytes, the empty one included.
  if (rng() % 4 == 0) return Uniform(rng, 0, 20);
  // Spread evenly over the orders of magnitude from 21 to 30,000.
  const double exponent =
      std::uniform_real_distribution<double>(std::log(21.0), std::log(30000.0))(rng);
  // Drawing the logarithm evenly favours small sizes: about half of these fall below 794, the
  // geometric mean of 21 and 30,000.
  return static_cast<size_t>(std::exp(exponent));
}

CodecBytes Runs(std::mt19937& rng, size_t size) {
  const CodecBytes letters = Alphabet(rng, Uniform(rng, 1, 8));
  CodecBytes out;
  while (out.size() < size) {
    // About one run in eight may reach 600 bytes. Neighbouring runs can draw the same letter and
    // join into a longer one.
    const size_t length = rng() % 8 == 0 ? Uniform(rng, 1, 600) : Uniform(rng, 1, 40);
    out.insert(out.end(), length, letters[rng() % letters.size()]);
  }
  // The last run usually overshoots, so it is cut to the exact size.
  out.resize(size);
  return out;
}

CodecBytes SmallAlphabet(std::mt19937& rng, size_t size) {
  const CodecBytes letters = Alphabet(rng, Uniform(rng, 2, 6));
  CodecBytes out(size);
  for (auto& b : out) b = letters[rng() % letters.size()];
  return out;
}

CodecBytes Periodic(std::mt19937& rng, size_t size) {
  constexpr std::array<size_t, 10> kPeriods{1, 2, 3, 4, 7, 17, 18, 19, 20, 21};
  size_t period = rng() % 2 ? kPeriods[rng() % kPeriods.size()]
                            : kWindowDistances[rng() % kWindowDistances.size()];
  // One time in five the listed period gives way to an arbitrary one. A period above size leaves
  // no repetition, only the beginning of the pattern.
  if (rng() % 5 == 0) period = Uniform(rng, 1, 5000);
  const CodecBytes pattern = rng() % 2 ? RandomBytes(period, rng()) : SmallAlphabet(rng, period);
  CodecBytes out(size);
  for (size_t i = 0; i < size; ++i) out[i] = pattern[i % period];
  if (rng() % 2) {
    const size_t mutations = size / 500 + 1;
    // The changed bytes break up long matches: 1000 bytes get 3 changes. An empty input would
    // still ask for one, so size is tested before the remainder is taken.
    for (size_t m = 0; m < mutations && size > 0; ++m) out[rng() % size] = RandomByte(rng);
  }
  return out;
}

CodecBytes CopiesAtWindowDistances(std::mt19937& rng, size_t size) {
  CodecBytes out = rng() % 2 ? RandomBytes(size, rng()) : SmallAlphabet(rng, size);
  const size_t copies = size / 40 + 1;
  for (size_t c = 0; c < copies; ++c) {
    const size_t distance =
        kWindowDistances[rng() % kWindowDistances.size()] + Uniform(rng, 0, 2) - 1;
    // A source that far back needs more than distance bytes; the test also keeps the lower bound
    // of the next draw from passing size - 1.
    if (size <= distance) continue;
    const size_t at = Uniform(rng, distance, size - 1);
    // Near the end the copy is shortened to stay inside the buffer.
    const size_t length = std::min(Uniform(rng, 3, 40), size - at);
    // Must run forward byte by byte: with distance 18 and length 40, the bytes from the 19th on
    // are read from what this loop has just written, as in an overlapping match.
    for (size_t k = 0; k < length; ++k) out[at + k] = out[at + k - distance];
  }
  return out;
}

CodecBytes AllByteValues(std::mt19937& rng, size_t size) {
  CodecBytes values(256);
  std::iota(values.begin(), values.end(), 0);
  // 0 gives plain random bytes, 1 a shuffled cycle of the 256 values, and 2 the cycle in rising
  // order.
  const int style = static_cast<int>(rng() % 3);
  if (style == 0) return RandomBytes(size, rng());
  CodecBytes out(size);
  if (style == 1) std::shuffle(values.begin(), values.end(), rng);
  for (size_t i = 0; i < size; ++i) out[i] = values[i % 256];
  // Swaps disturb the cycle without changing how often a value occurs. Below 100 bytes there are
  // none.
  for (size_t m = 0; m < size / 100 && size > 1; ++m)
    std::swap(out[rng() % size], out[rng() % size]);
  return out;
}

CodecBytes Words(std::mt19937& rng, size_t size) {
  std::vector<std::string> dictionary(Uniform(rng, 3, 16));
  for (auto& word : dictionary) {
    word.resize(Uniform(rng, 1, 9));
    for (auto& ch : word) ch = static_cast<char>('a' + rng() % 26);
  }
  CodecBytes out;
  while (out.size() < size) {
    const std::string& word = dictionary[rng() % dictionary.size()];
    out.insert(out.end(), word.begin(), word.end());
    // About one separator in ten is a newline, the others are spaces. The text ends wherever size
    // cuts it, even inside a word.
    out.push_back(rng() % 10 == 0 ? '\n' : ' ');
  }
  out.resize(size);
  return out;
}

using Generator = CodecBytes (*)(std::mt19937&, size_t);

struct Kind {
  const char* name;
  Generator generate;
};

// Mixed is not in the table because it draws its parts from it; listing it would make it call
// itself.
constexpr std::array<Kind, 6> kKinds{{
    {"runs", Runs},
    {"small alphabet", SmallAlphabet},
    {"periodic", Periodic},
    {"copies at window distances", CopiesAtWindowDistances},
    {"all byte values", AllByteValues},
    {"words", Words},
}};

CodecBytes Mixed(std::mt19937& rng, size_t size) {
  CodecBytes out;
  while (out.size() < size) {
    // Parts have at least one byte, so the loop always moves on.
    const CodecBytes part = kKinds[rng() % kKinds.size()].generate(rng, Uniform(rng, 1, 3000));
    out.insert(out.end(), part.begin(), part.end());
  }
  out.resize(size);
  return out;
}

}  // namespace

// No three bytes in a row occur twice, so a match of length 3 or more cannot be found at any
// distance. count must stay well below 2^24, because the loop cannot go on once all 256 followers
// of the last two bytes are used.
CodecBytes NoRepeatBytes(size_t count, uint32_t seed) {
  std::mt19937 rng(seed);
  // One flag for each possible triple, as three bytes make 24 bits.
  std::vector<bool> seen(size_t{1} << 24);
  CodecBytes out;
  out.reserve(count);
  while (out.size() < count) {
    const uint8_t b = RandomByte(rng);
    if (out.size() >= 2) {
      // The last two bytes and the candidate form the key: 1, 2 and 3 give 66051. If it was seen,
      // the candidate is dropped and another drawn for the same place.
      const size_t key = size_t{out[out.size() - 2]} << 16 | size_t{out.back()} << 8 | b;
      if (seen[key]) continue;
      seen[key] = true;
    }
    out.push_back(b);
  }
  return out;
}

CodecBytes RandomBytes(size_t count, uint32_t seed) {
  std::mt19937 rng(seed);
  CodecBytes out(count);
  for (auto& b : out) b = RandomByte(rng);
  return out;
}

CodecBytes RandomTwoLetterText(size_t count, uint32_t seed) {
  std::mt19937 rng(seed);
  CodecBytes out(count);
  for (auto& b : out) b = (rng() & 1) ? 'a' : 'b';
  return out;
}

CodecBytes AllZeros(size_t count) {
  return CodecBytes(count, 0);
}

CodecBytes Period4095(size_t count, uint32_t seed) {
  // Up to 4095 bytes this equals RandomBytes with the same seed; repetition begins only after
  // that.
  const CodecBytes pattern = RandomBytes(4095, seed);
  CodecBytes out(count);
  for (size_t i = 0; i < count; ++i) out[i] = pattern[i % pattern.size()];
  return out;
}

std::vector<NamedInput> PathologicalInputs(size_t count, uint32_t seed) {
  return {
      {"random bytes", RandomBytes(count, seed)},
      {"random 2-letter text", RandomTwoLetterText(count, seed)},
      {"all zeros", AllZeros(count)},
      {"period 4095", Period4095(count, seed)},
  };
}

NamedInput RandomCodecInput(std::mt19937& rng) {
  // The size is drawn before the kind; swapping the two would change the inputs that a given seed
  // yields.
  const size_t size = DrawSize(rng);
  // One value more than the table has rows: 0 to 5 choose a row and 6 means mixed.
  const size_t pick = rng() % (kKinds.size() + 1);
  if (pick == kKinds.size()) return {"mixed", Mixed(rng, size)};
  return {kKinds[pick].name, kKinds[pick].generate(rng, size)};
}

}  // namespace quarvel::test
