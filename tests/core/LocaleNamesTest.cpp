// Names between the locale's character set and Windows-1252: converted both ways in a UTF-8
// locale, so that a round trip gives the same bytes, and byte for byte in the C locale.
#include "core/LocaleNames.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace quarvel {
namespace {

class InLocale {
 public:
  explicit InLocale(const char* name) : saved_(std::setlocale(LC_ALL, nullptr)) {
    if (std::setlocale(LC_ALL, name) == nullptr) ADD_FAILURE() << "no locale " << name;
  }
  ~InLocale() { std::setlocale(LC_ALL, saved_.c_str()); }

 private:
  std::string saved_;
};

struct NameCase {
  const char* label;
  const char* locale;
  std::string text;    // in the locale's character set
  std::string stored;  // its Windows-1252 form
};
void PrintTo(const NameCase& c, std::ostream* os) {
  *os << c.label;
}

class Names : public ::testing::TestWithParam<NameCase> {};

TEST_P(Names, ConvertToWindows1252AndBack) {
  const InLocale locale(GetParam().locale);
  const Windows1252Name converted = Windows1252FromLocale(GetParam().text);
  EXPECT_TRUE(converted.Converted()) << converted.without;
  EXPECT_EQ(converted.bytes, GetParam().stored);
  EXPECT_EQ(LocaleFromWindows1252(GetParam().stored), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Names,
    ::testing::Values(
        NameCase{"ascii", "C.UTF-8", "plain.txt", "plain.txt"},
        NameCase{"cafeEuro", "C.UTF-8", "caf\xC3\xA9 \xE2\x82\xAC.txt", "caf\xE9 \x80.txt"},
        NameCase{"strasse", "C.UTF-8",
                 "Stra\xC3\x9F"
                 "e.tga",
                 "Stra\xDF"
                 "e.tga"},
        NameCase{"naive", "C.UTF-8", "na\xC3\xAFve.wav", "na\xEFve.wav"},
        NameCase{"undefinedBytes", "C.UTF-8", "u\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D.bin",
                 "u\x81\x8D\x8F\x90\x9D.bin"},
        NameCase{"quotesAndDashes", "C.UTF-8",
                 "\xE2\x80\x9C"
                 "a\xE2\x80\x94"
                 "b\xC5\xB8",
                 "\x93"
                 "a\x97"
                 "b\x9F"},
        NameCase{"cafeEuroInC", "C", "caf\xC3\xA9 \xE2\x82\xAC.txt",
                 "caf\xC3\xA9 \xE2\x82\xAC.txt"},
        NameCase{"japaneseInC", "C", "\xE6\x97\xA5\xE6\x9C\xAC.txt",
                 "\xE6\x97\xA5\xE6\x9C\xAC.txt"},
        NameCase{"latin1InC", "C", "caf\xE9.txt", "caf\xE9.txt"}));

// Every byte of the code page comes back as itself, the five undefined ones included.
TEST(Names, EveryByteRoundTripsInUtf8) {
  const InLocale locale("C.UTF-8");
  for (int b = 1; b < 256; ++b) {
    const std::string name(1, static_cast<char>(b));
    const std::optional<std::string> text = LocaleFromWindows1252(name);
    ASSERT_TRUE(text.has_value()) << b;
    EXPECT_EQ(Windows1252FromLocale(*text).bytes, name) << b;
  }
}

TEST(Names, WithoutAFormNamesTheFirstCharacterWithoutOne) {
  const InLocale locale("C.UTF-8");
  const Windows1252Name converted =
      Windows1252FromLocale("caf\xC3\xA9\xE6\x97\xA5\xE6\x9C\xAC.txt");
  EXPECT_FALSE(converted.Converted());
  EXPECT_EQ(converted.without, "\xE6\x97\xA5");
  EXPECT_EQ(converted.withoutCode, U'\u65E5');
  EXPECT_EQ(converted.bytes, "");
  // U+0080 is a control, not the euro sign that byte 0x80 stands for.
  EXPECT_EQ(Windows1252FromLocale("\xC2\x80").withoutCode, U'\u0080');
}

// An old Windows-1252 name on a UTF-8 system is no UTF-8: it is kept as it is.
TEST(Names, InvalidInTheLocaleIsTakenByteForByte) {
  const InLocale locale("C.UTF-8");
  for (const std::string text : {"caf\xE9.txt", "\xE6\x97.txt", "ok\xC3\xA9\xFF"}) {
    const Windows1252Name converted = Windows1252FromLocale(text);
    EXPECT_TRUE(converted.Converted());
    EXPECT_EQ(converted.bytes, text);
  }
}

TEST(Names, EntryNameOfFileIsTheConvertedFileName) {
  const InLocale locale("C.UTF-8");
  EXPECT_EQ(EntryNameOfFile("mod/caf\xC3\xA9.txt"), "caf\xE9.txt");
  EXPECT_EQ(EntryNameOfFile("\xE6\x97\xA5.txt"), "\xE6\x97\xA5.txt");  // no form: as it is
  EXPECT_EQ(Windows1252OrBytes("a\xE6\x97\xA5"), "a\xE6\x97\xA5");
  EXPECT_EQ(LocaleOrBytes("caf\xE9"), "caf\xC3\xA9");
}

TEST(Names, TheCLocalePassesBytes) {
  const InLocale c("C");
  EXPECT_TRUE(LocalePassesBytes());
  const InLocale utf8("C.UTF-8");
  EXPECT_FALSE(LocalePassesBytes());
}

}  // namespace
}  // namespace quarvel
