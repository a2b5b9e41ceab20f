/*
 * Builds printable text by walking the input once and appending either the original character or a
 * visible escape. Names are converted from single Windows-1252 bytes, while paths and messages are
 * decoded as multibyte text in the current locale, so setlocale must have run before either route
 * is used. Both routes send bytes below 0x80 through the same ASCII step.
 */
#include "cli/ShownText.h"

#include <climits>
#include <cstdio>
#include <cwchar>

#include "core/Text.h"

namespace quarvel::cli {

namespace {

void AppendByteEscape(std::string& out, unsigned char byte) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "\\x%02X", byte);
  out += hex;
}

void AppendAscii(std::string& out, char c, bool escapeBackslash) {
  const auto byte = static_cast<unsigned char>(c);
  if (c == '\\' && !escapeBackslash) {
    // Named escapes are tried before the control test, because tab, line feed, carriage return and
    // zero are also below 0x20 and would otherwise come out as \x09 and so on.
    out += c;
  } else if (const char* e = NamedEscape(c)) {
    out += e;
  } else if (SteersTerminal(byte)) {
    AppendByteEscape(out, byte);
  } else {
    out += c;
  }
}

// glibc's wide characters are Unicode code points in every locale.
static_assert(__STDC_ISO_10646__ > 0, "wchar_t holds Unicode code points");

std::string ShownLocaleText(std::string_view text, bool escapeBackslash) {
  std::string shown;
  shown.reserve(text.size());
  std::mbstate_t state{};
  for (size_t at = 0; at < text.size();) {
    if (static_cast<unsigned char>(text[at]) < 0x80) {
      AppendAscii(shown, text[at++], escapeBackslash);
      continue;
    }
    wchar_t wc = 0;
    const size_t used = std::mbrtowc(&wc, text.data() + at, text.size() - at, &state);
    // Covers an invalid sequence and one cut off by the end of the text. Only one byte is consumed
    // and the state is reset, so decoding restarts at the next byte: in UTF-8, a final E2 82
    // becomes \xE2\x82.
    if (used == static_cast<size_t>(-1) || used == static_cast<size_t>(-2) || used == 0) {
      AppendByteEscape(shown, static_cast<unsigned char>(text[at++]));
      state = {};
      continue;
    }
    const auto code = static_cast<char32_t>(wc);
    if (SteersTerminal(code)) {
      char escape[16];
      std::snprintf(escape, sizeof escape, "\\u{%04X}", static_cast<unsigned>(code));
      shown += escape;
    } else {
      shown.append(text.substr(at, used));
    }
    at += used;
  }
  return shown;
}

}  // namespace

const char* NamedEscape(char c) {
  switch (c) {
    case '\\':
      return "\\\\";
    case '\t':
      return "\\t";
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\0':
      return "\\0";
    default:
      return nullptr;
  }
}

bool SteersTerminal(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c < 0xA0) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

std::string ShownName(std::string_view name) {
  std::string shown;
  shown.reserve(name.size());
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      AppendAscii(shown, c, true);
      continue;
    }
    const char32_t code = CodePointOf1252(byte);
    char bytes[MB_LEN_MAX];
    std::mbstate_t state{};
    // A steering character takes the same path as a failed conversion, giving the escape of its
    // original byte.
    const size_t n = SteersTerminal(code) ? static_cast<size_t>(-1)
                                          : std::wcrtomb(bytes, static_cast<wchar_t>(code), &state);
    if (n == static_cast<size_t>(-1)) {
      AppendByteEscape(shown, byte);
    } else {
      shown.append(bytes, n);
    }
  }
  return shown;
}

std::string ShownPath(std::string_view path) {
  return ShownLocaleText(path, true);
}

std::string ShownMessage(std::string_view text) {
  return ShownLocaleText(text, false);
}

}  // namespace quarvel::cli
