#include "core/NamePattern.h"

#include <fnmatch.h>

#include <algorithm>

#include "core/Text.h"

namespace quarvel {

bool IsPattern(std::string_view name) {
  return name.find_first_of("*?[") != std::string_view::npos;
}

NamePattern::NamePattern(std::string_view pattern) : folded_(UpperAscii(pattern)) {}

bool NamePattern::Matches(std::string_view name) const {
  // The name is folded here rather than by fnmatch, whose case folding follows the locale; the
  // game folds ASCII letters only.
  const std::string folded = UpperAscii(name);
  return fnmatch(folded_.c_str(), folded.c_str(), FNM_NOESCAPE) == 0;
}

bool ContainsIgnoringAsciiCase(std::string_view name, std::string_view part) {
  const auto same = [](char a, char b) {
    return UpperAsciiByte(static_cast<unsigned char>(a)) ==
           UpperAsciiByte(static_cast<unsigned char>(b));
  };
  return std::search(name.begin(), name.end(), part.begin(), part.end(), same) != name.end();
}

}  // namespace quarvel
