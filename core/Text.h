// Text helpers shared by the listing, the merge and the sort.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quarvel {

// A copy in which a to z become A to Z; every other byte, those above 127 included,
// is unchanged. No locale is consulted.
std::string UpperAscii(std::string_view text);

// Leading blanks skipped, an optional sign, then decimal digits up to the first
// non-digit; the value read so far is the result. No failure: no digits give 0, and
// a leading "-" applies only when the digits run to the end of the text.
// Saturates instead of overflowing.
int64_t ReadNumber(std::string_view text);

// The part of a path after its last folder separator ("/" here; "\" and "/" on
// Windows), or the whole path when it holds none.
std::string FileNameOfPath(std::string_view path);

// True for the separators of FileNameOfPath.
bool IsPathSeparator(char c);

// The separator appended to a folder to form a path inside it.
inline constexpr char kPathSeparator =
#ifdef _WIN32
    '\\';
#else
    '/';
#endif

}  // namespace quarvel
