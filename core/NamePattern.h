// Matching entry names against a shell-style pattern as the game compares names: ASCII letter
// case ignored, every other byte as it is. gzp's NAME arguments and the window's filter use it.
#pragma once

#include <string>
#include <string_view>

namespace quarvel {

// True when name holds "*", "?" or "[": a shell-style pattern rather than a name.
bool IsPattern(std::string_view name);

// A pattern that fnmatch reads, with "\\" as an ordinary character.
class NamePattern {
 public:
  explicit NamePattern(std::string_view pattern);
  // True when the pattern matches the whole of name, ASCII letter case ignored.
  bool Matches(std::string_view name) const;

 private:
  std::string folded_;  // the pattern with a to z made A to Z
};

// True when part occurs in name, ASCII letter case ignored. An empty part occurs in every name.
bool ContainsIgnoringAsciiCase(std::string_view name, std::string_view part);

}  // namespace quarvel
