// Reading streams in tests: hexadecimal byte lists as the worked examples write them, and a
// token listing of a stream, so a test can say "a match 4095 bytes back" instead of bytes.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace quarvel::test {

// "01 78 EE FC" -> {0x01, 0x78, 0xEE, 0xFC}.
inline std::vector<uint8_t> Hex(const std::string& text) {
  std::vector<uint8_t> out;
  std::istringstream in(text);
  std::string byte;
  while (in >> byte) out.push_back(static_cast<uint8_t>(std::stoul(byte, nullptr, 16)));
  return out;
}

inline std::vector<uint8_t> Repeat(uint8_t value, size_t count) {
  return std::vector<uint8_t>(count, value);
}

struct Token {
  size_t at = 0;  // output byte the token starts at
  bool literal = true;
  size_t distance = 0;  // of a match: how far back its first byte is copied from (1 to 4096)
  size_t length = 1;
};

// The tokens of a complete stream that expands to n bytes, read by the layout alone.
inline std::vector<Token> TokensOf(const std::vector<uint8_t>& stream, size_t n) {
  std::vector<Token> tokens;
  size_t in = 0;
  size_t at = 0;
  while (at < n && in < stream.size()) {
    const uint8_t flags = stream[in++];
    for (int j = 0; j < 8 && at < n && in < stream.size(); ++j) {
      Token token;
      token.at = at;
      if ((flags >> j) & 1) {
        in += 1;
      } else {
        if (in + 2 > stream.size()) return tokens;
        const size_t r = stream[in] + (stream[in + 1] / 16) * 256;
        token.literal = false;
        token.length = stream[in + 1] % 16 + 3;
        token.distance = 4096 - ((r + 4096 - 4078 + 4096 - at % 4096) % 4096);
        in += 2;
      }
      tokens.push_back(token);
      at += token.length;
    }
  }
  return tokens;
}

inline std::string HexText(const std::vector<uint8_t>& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (uint8_t b : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

}  // namespace quarvel::test
