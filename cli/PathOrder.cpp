#include "cli/PathOrder.h"

#include <cwchar>
#include <cwctype>
#include <optional>

#include "core/Text.h"

namespace quarvel::cli {

namespace {

// The path as wide characters with upper-case letters, or nullopt when it is not
// valid in the locale's character set.
std::optional<std::wstring> FoldedWide(const std::string& text) {
  std::wstring wide;
  std::mbstate_t state{};
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    wchar_t wc = 0;
    const size_t used = std::mbrtowc(&wc, p, left, &state);
    if (used == static_cast<size_t>(-1) || used == static_cast<size_t>(-2) || used == 0) {
      return std::nullopt;
    }
    wide.push_back(static_cast<wchar_t>(std::towupper(static_cast<wint_t>(wc))));
    p += used;
    left -= used;
  }
  return wide;
}

}  // namespace

int ComparePathsInLocale(const std::string& a, const std::string& b) {
  const auto wa = FoldedWide(a), wb = FoldedWide(b);
  if (!wa || !wb) return UpperAscii(a).compare(UpperAscii(b));
  return std::wcscoll(wa->c_str(), wb->c_str());
}

}  // namespace quarvel::cli
