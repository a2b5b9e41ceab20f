// What a terminal is given: every character it would obey instead of show is spelled out, in
// names decoded from Windows-1252 and in paths decoded by the locale; and the JSON listing escapes
// every byte below 0x20.
#include <gtest/gtest.h>

#include <clocale>
#include <sstream>

#include "cli/CommandSupport.h"
#include "cli/RowOutput.h"
#include "cli/ShownText.h"
#include "core/Error.h"
#include "ops/Replacing.h"

namespace quarvel::cli {
namespace {

// Runs each test in the locale given, and puts the test program's locale back afterwards.
class InLocale {
 public:
  explicit InLocale(const char* name) : saved_(std::setlocale(LC_ALL, nullptr)) {
    if (std::setlocale(LC_ALL, name) == nullptr) ADD_FAILURE() << "no locale " << name;
  }
  ~InLocale() { std::setlocale(LC_ALL, saved_.c_str()); }

 private:
  std::string saved_;
};

struct ShownCase {
  const char* label;
  const char* locale;
  std::string text;
  std::string name;  // ShownName(text)
  std::string path;  // ShownPath(text)
};
void PrintTo(const ShownCase& c, std::ostream* os) {
  *os << c.label;
}

class Shown : public ::testing::TestWithParam<ShownCase> {};

TEST_P(Shown, SpellsOutWhatATerminalWouldObey) {
  const InLocale locale(GetParam().locale);
  EXPECT_EQ(ShownName(GetParam().text), GetParam().name);
  EXPECT_EQ(ShownPath(GetParam().text), GetParam().path);
}

// 0x9B is "›" (U+203A) in Windows-1252, a character to show; the C1 control CSI is U+009B,
// which a path in UTF-8 can hold, and which the raw byte is in an 8-bit character set. 0x9D is
// undefined in Windows-1252 and decodes to U+009D, the C1 control OSC.
INSTANTIATE_TEST_SUITE_P(
    Texts, Shown,
    ::testing::Values(
        ShownCase{"title", "C.UTF-8", "\x1B]0;TITLE\x07", "\\x1B]0;TITLE\\x07",
                  "\\x1B]0;TITLE\\x07"},
        ShownCase{"clear", "C.UTF-8", "\x1B[2J", "\\x1B[2J", "\\x1B[2J"},
        ShownCase{"del", "C.UTF-8", "a\x7F", "a\\x7F", "a\\x7F"},
        ShownCase{"named", "C.UTF-8", "\\\t\n\r", "\\\\\\t\\n\\r", "\\\\\\t\\n\\r"},
        ShownCase{"byte9B", "C.UTF-8", "a\x9B", "a\xE2\x80\xBA", "a\\x9B"},
        ShownCase{"byte9D", "C.UTF-8", "a\x9D", "a\\x9D", "a\\x9D"},
        ShownCase{"c1InUtf8", "C.UTF-8", "a\xC2\x9B", "a\xC3\x82\xE2\x80\xBA", "a\\u{009B}"},
        ShownCase{"rightToLeftOverride", "C.UTF-8", "\xE2\x80\xAEgpj.exe",
                  "\xC3\xA2\xE2\x82\xAC\xC2\xAEgpj.exe", "\\u{202E}gpj.exe"},
        ShownCase{"isolates", "C.UTF-8", "\xE2\x81\xA6x\xE2\x81\xA9",
                  "\xC3\xA2\\x81\xC2\xA6x\xC3\xA2\\x81\xC2\xA9", "\\u{2066}x\\u{2069}"},
        ShownCase{"printable", "C.UTF-8", "caf\xC3\xA9", "caf\xC3\x83\xC2\xA9", "caf\xC3\xA9"},
        ShownCase{"byte9BInC", "C", "a\x9B", "a\\x9B", "a\\x9B"},
        ShownCase{"utf8InC", "C", "\xE2\x80\xAE", "\\xE2\\x80\\xAE", "\\xE2\\x80\\xAE"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ShownMessage, LeavesBackslashesAndWhatWasShownAlready) {
  const InLocale locale("C.UTF-8");
  EXPECT_EQ(ShownMessage("Cannot add \"a\\b\": \x1B[2J"), "Cannot add \"a\\b\": \\x1B[2J");
  for (const std::string text : {"\x1B]0;T\x07\x9B\xE2\x80\xAE", "a\\b\x7F\xC2\x9D"}) {
    EXPECT_EQ(ShownMessage(ShownPath(text)), ShownPath(text));
    EXPECT_EQ(ShownMessage(ShownName(text)), ShownName(text));
  }
}

TEST(SteersTerminal, TakesTheControlsAndTheBidiControlsOnly) {
  for (char32_t c = 0; c < 0x3000; ++c) {
    const bool steers = c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) ||
                        (c >= 0x2066 && c <= 0x2069);
    EXPECT_EQ(SteersTerminal(c), steers) << std::hex << static_cast<unsigned>(c);
  }
}

// Every byte below 0x20, the zero byte too: the short escapes JSON has for line feed, tab and
// carriage return, and \u00hh for the others.
TEST(JsonString, EscapesEveryByteBelow0x20) {
  const char* kExpected[32] = {
      "\\u0000", "\\u0001", "\\u0002", "\\u0003", "\\u0004", "\\u0005", "\\u0006", "\\u0007",
      "\\u0008", "\\t",     "\\n",     "\\u000b", "\\u000c", "\\r",     "\\u000e", "\\u000f",
      "\\u0010", "\\u0011", "\\u0012", "\\u0013", "\\u0014", "\\u0015", "\\u0016", "\\u0017",
      "\\u0018", "\\u0019", "\\u001a", "\\u001b", "\\u001c", "\\u001d", "\\u001e", "\\u001f"};
  for (int byte = 0; byte < 0x20; ++byte) {
    const std::string text{'a', static_cast<char>(byte), 'b'};
    EXPECT_EQ(JsonString(text), std::string("\"a") + kExpected[byte] + "b\"") << byte;
  }
}

Row RowNamed(std::string_view name, std::string_view source) {
  IndexEntry entry;
  entry.name = name;
  entry.originalSize = 1;
  entry.packedSize = 17;
  entry.startOffset = 16;
  return Row(entry, std::make_shared<const ListedArchive>(std::string(source)), 0);
}

// For a pipe the names are converted to the locale's character set, controls and all, so that
// they can be given back as NAMEs; for a terminal they are shown as the table shows them.
TEST(ProgramForms, AreShownForATerminalOnly) {
  const InLocale locale("C.UTF-8");
  const Row row = RowNamed("\x1B[2J\x9D\tx.txt", "\xE2\x80\xAE.gzp");
  std::ostringstream pipedNames, shownNames, pipedTsv, shownTsv;
  NamesWriter(pipedNames).Add(row);
  NamesWriter(shownNames, true).Add(row);
  TsvWriter(pipedTsv).Add(row);
  TsvWriter(shownTsv, true).Add(row);
  EXPECT_EQ(pipedNames.str(), "\x1B[2J\xC2\x9D\\tx.txt\n");
  EXPECT_EQ(shownNames.str(), "\\x1B[2J\\x9D\\tx.txt\n");
  EXPECT_EQ(pipedTsv.str(),
            "\x1B[2J\xC2\x9D\\tx.txt\ttxt\t\xE2\x80\xAE.gzp\t1\t17\tnone\tunknown\t\xE2\x80\xAE."
            "gzp\t16\n");
  EXPECT_EQ(shownTsv.str(),
            "\\x1B[2J\\x9D\\tx.txt\ttxt\t\\u{202E}.gzp\t1\t17\tnone\tunknown\t\\u{202E}.gzp\t16\n");
}

struct ExplainCase {
  const char* label;
  std::function<void()> raise;
  std::string subject;
  std::string text;
};
void PrintTo(const ExplainCase& c, std::ostream* os) {
  *os << c.label;
}

class Explain : public ::testing::TestWithParam<ExplainCase> {};

// The texts of the operations that begin with a path become "PATH: cause; what to do".
TEST_P(Explain, PutsTheFileFirstAndSaysWhatToDo) {
  try {
    GetParam().raise();
    FAIL() << "nothing thrown";
  } catch (const std::exception& failure) {
    const Told told = Explained(failure, "archive.gzp");
    EXPECT_EQ(told.subject, GetParam().subject);
    EXPECT_EQ(told.text, GetParam().text);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, Explain,
    ::testing::Values(
        ExplainCase{"inUse", [] { throw Error("d/a b.gzp is in use by another program"); },
                    "d/a b.gzp", "in use by another program; try again when it has finished"},
        ExplainCase{"changed", [] { throw Error("x.txt changed while it was being added"); },
                    "x.txt",
                    "changed while it was being added; add it again once nothing writes to it"},
        ExplainCase{"sameNames", [] { throw SameNameFiles("d1/x.txt", "d2/X.TXT"); }, "d2/X.TXT",
                    "has the same name as \"d1/x.txt\", and --replace cannot tell which of the two "
                    "is to stay; give one of them (nothing was changed)"},
        ExplainCase{"otherError", [] { throw Error("Read beyond end of file"); }, "archive.gzp",
                    "Read beyond end of file."},
        ExplainCase{"ioErrorWithoutPath", [] { ThrowIoError(ENOSPC); }, "archive.gzp",
                    "Disk full."}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace quarvel::cli
