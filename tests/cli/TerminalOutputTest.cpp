// What gzp writes for people never steers the terminal: names and paths holding the escape
// sequences that set a title or clear the screen, C1 controls, DEL or a right-to-left override
// reach it spelled out, in the table, the -v lines, the messages and the lines of verify. The
// forms for programs keep their bytes in a pipe, and are spelled out as well on a terminal.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/File.h"
#include "tests/cli/GzpProcess.h"

namespace quarvel::test {
namespace {

constexpr const char* kUtf8 = "C.UTF-8";

// The offset of the first character in text, taken as UTF-8, that a terminal would obey rather
// than show, or npos. Line feeds, and tabs where allowed, are the layout's own.
size_t FirstObeyed(const std::string& text, bool tabs) {
  // Each turn starts at the first byte of a character, and the loop at the bottom skips its
  // continuation bytes. A byte from 0x80 to 0xBF met here therefore has no lead byte before it.
  for (size_t at = 0; at < text.size(); ++at) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c == '\n' || (tabs && c == '\t')) continue;
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xC0))
      return at;  // a C0 control, DEL, stray byte
    if (c == 0xC2 && at + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[at + 1]);
      if (next >= 0x80 && next < 0xA0) return at;  // a C1 control
    }
    // The direction controls share the lead byte E2 with harmless punctuation. E2 80 AE is U+202E
    // and is reported; E2 80 BA, the quotation mark that 0x9B decodes to, has a last byte above
    // 0xAE and passes.
    if (c == 0xE2 && at + 2 < text.size()) {
      const auto b1 = static_cast<unsigned char>(text[at + 1]);
      const auto b2 = static_cast<unsigned char>(text[at + 2]);
      if ((b1 == 0x80 && b2 >= 0xAA && b2 <= 0xAE) || (b1 == 0x81 && b2 >= 0xA6 && b2 <= 0xA9)) {
        return at;  // U+202A to U+202E, U+2066 to U+2069
      }
    }
    while (at + 1 < text.size() && (static_cast<unsigned char>(text[at + 1]) & 0xC0) == 0x80) ++at;
  }
  return std::string::npos;
}

const std::string kRtlArchive = "\xE2\x80\xAEgpj.gzp";  // shown reversed: "pzg.jpg"

// Fixture with one archive whose own name and entry names are both hostile to a terminal. Entry
// names are Windows-1252 bytes: 0x9B is a printable quotation mark there and is shown as one,
// whereas 0x9D is undefined, decodes to a C1 control and has to be spelled out.
class TerminalOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteArchive(dir_, kRtlArchive,
                 ArchiveBuilder()
                     .Stored("\x1B]0;TITLE\x07", "1")
                     .Stored("\x1B[2J", "2")
                     .Stored("a\x9B", "3")
                     .Stored("b\x9D", "4")
                     .Stored("c\x7F", "5"));
  }
  TempDir dir_;
};

TEST_F(TerminalOutput, TableSpellsOutNamesAndSources) {
  const GzpResult r = RunGzpInLocale({"list", kRtlArchive}, dir_.Path(), kUtf8);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(FirstObeyed(r.out, false), std::string::npos) << r.out;
  for (const char* shown : {"\\x1B]0;TITLE\\x07", "\\x1B[2J", "a\xE2\x80\xBA", "b\\x9D", "c\\x7F",
                            "\\u{202E}gpj.gzp"}) {
    EXPECT_NE(r.out.find(shown), std::string::npos) << shown << " in\n" << r.out;
  }
}

// The five names in the listing's order, one a line, as a terminal gets them.
constexpr const char* kNamesShown = "\\x1B]0;TITLE\\x07\n\\x1B[2J\na\xE2\x80\xBA\nb\\x9D\nc\\x7F\n";

// In a pipe the names are in the locale's character set, unescaped but for EscapeTsv's five.
TEST_F(TerminalOutput, NamesAreTheLocalesInAPipe) {
  // The 0x9D of the fourth name arrives as C2 9D, the UTF-8 form of U+009D: decoded, but not
  // spelled out.
  const GzpResult r = RunGzpInLocale({"list", "-1", kRtlArchive}, dir_.Path(), kUtf8);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "\x1B]0;TITLE\x07\n\x1B[2J\na\xE2\x80\xBA\nb\xC2\x9D\nc\x7F\n");
}

TEST_F(TerminalOutput, NamesAreSpelledOutOnATerminal) {
  const GzpResult r = RunGzpOnTerminal({"list", "-1", kRtlArchive}, dir_.Path(), kUtf8);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, kNamesShown);
}

// The same arguments are run both ways, so any difference comes from where standard output leads.
TEST_F(TerminalOutput, TsvKeepsItsBytesInAPipeAndIsSpelledOutOnATerminal) {
  const std::vector<std::string> args = {"list", "--tsv", kRtlArchive};
  const GzpResult piped = RunGzpInLocale(args, dir_.Path(), kUtf8);
  const GzpResult shown = RunGzpOnTerminal(args, dir_.Path(), kUtf8);
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(shown.status, 0) << shown.err;
  // The text before the first tab is the first entry's name, with its control bytes unchanged.
  EXPECT_EQ(piped.out.substr(0, piped.out.find('\t')), "\x1B]0;TITLE\x07");
  EXPECT_NE(piped.out.find("\t" + kRtlArchive + "\t"), std::string::npos) << piped.out;
  // Tabs are allowed here because they separate the columns; a tab inside a name would show up in
  // the count below.
  EXPECT_EQ(FirstObeyed(shown.out, true), std::string::npos) << shown.out;
  EXPECT_EQ(shown.out.substr(0, shown.out.find('\t')), "\\x1B]0;TITLE\\x07");
  EXPECT_NE(shown.out.find("\t\\u{202E}gpj.gzp\t"), std::string::npos) << shown.out;
  // Nine texts a line, as in the pipe.
  EXPECT_EQ(std::count(shown.out.begin(), shown.out.end(), '\t'),
            std::count(piped.out.begin(), piped.out.end(), '\t'));
}

// The table is spelled out in a pipe as well, so both runs must give the same bytes.
TEST_F(TerminalOutput, TableOnATerminalIsTheTableOfAPipe) {
  const GzpResult piped = RunGzpInLocale({"list", kRtlArchive}, dir_.Path(), kUtf8);
  const GzpResult shown = RunGzpOnTerminal({"list", kRtlArchive}, dir_.Path(), kUtf8);
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.out, piped.out);
}

TEST_F(TerminalOutput, JsonKeepsEscapingForPrograms) {
  const GzpResult piped = RunGzpInLocale({"list", "--json", kRtlArchive}, dir_.Path(), kUtf8);
  const GzpResult shown = RunGzpOnTerminal({"list", "--json", kRtlArchive}, dir_.Path(), kUtf8);
  EXPECT_EQ(shown.out, piped.out);
  EXPECT_NE(piped.out.find("\"name\": \"\\u001b]0;TITLE\\u0007\""), std::string::npos) << piped.out;
}

// A command and the exact text it must leave on standard error.
struct LineCase {
  const char* label;
  std::vector<std::string> args;
  const char* err;
};
void PrintTo(const LineCase& c, std::ostream* os) {
  *os << c.label;
}

// WithParamInterface adds the parameter alone. TestWithParam would bring in a second testing::Test
// base next to the one from TerminalOutput.
class TerminalLines : public TerminalOutput, public ::testing::WithParamInterface<LineCase> {
 protected:
  void SetUp() override {
    // Overriding SetUp hides the base's, so it has to be called here, or kRtlArchive would not
    // exist for the cases that use it.
    TerminalOutput::SetUp();
    WriteArchive(dir_, "plain.gzp", ArchiveBuilder().Stored("caf\xE9.txt", "1"));
    // A file on disk with an escape sequence in its own name, for the addVerbose case.
    WriteFileText(dir_.File("\x1B]0;T\x07"), "x");
  }
};

// The status is not compared, since the cases mix runs that succeed with runs that fail. The
// second check also guards the expected texts: a control byte typed into one of them by mistake
// would be caught.
TEST_P(TerminalLines, AreSpelledOut) {
  const GzpResult r = RunGzpInLocale(GetParam().args, dir_.Path(), kUtf8);
  EXPECT_EQ(r.err, GetParam().err);
  EXPECT_EQ(FirstObeyed(r.err, false), std::string::npos);
}

// Some literals are split, as in "\x1B" "c", because a hex escape takes in every hex digit that
// follows and would swallow the c. Names on the command line are matched by their raw bytes: a\x9B
// finds its entry although it is not valid UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Lines, TerminalLines,
    ::testing::Values(
        LineCase{"addVerbose",
                 {"add", "-v", "plain.gzp", "\x1B]0;T\x07"},
                 "gzp: add: \\x1B]0;T\\x07: added\n"},
        LineCase{"extractVerbose",
                 {"extract", "-v", "-C", "out", kRtlArchive, "--", "\x1B[2J", "a\x9B"},
                 "gzp: extract: \\x1B[2J: extracted\ngzp: extract: a\xE2\x80\xBA: extracted\n"},
        LineCase{"extractDecodes",
                 {"extract", "-v", "-C", "out", "plain.gzp"},
                 "gzp: extract: caf\xC3\xA9.txt: extracted\n"},
        LineCase{"deleteVerbose",
                 {"delete", "-v", kRtlArchive, "b\x9D"},
                 "gzp: delete: b\\x9D: deleted\n"},
        LineCase{"missingFile",
                 {"add", "plain.gzp", "\xE2\x80\xAEgpj.exe"},
                 "gzp: add: \\u{202E}gpj.exe: File not found.\n"},
        LineCase{"noEntry",
                 {"delete", kRtlArchive,
                  "\x1B"
                  "c"},
                 "gzp: delete: \\u{202E}gpj.gzp: no entry named \"\\x1Bc\"\n"},
        LineCase{"c1InAPath",
                 {"list",
                  "\xC2\x9B"
                  "2J.gzp"},
                 "gzp: list: \\u{009B}2J.gzp: File not found.\n"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(TerminalOutput, OperationTextsNamingAPathAreSpelledOut) {
  const std::string archive = "\x1B[2J.gzp";
  WriteArchive(dir_, archive, ArchiveBuilder().Stored("one", "1"));
  WriteFileText(dir_.File("x"), "x");
  // The test itself holds the exclusive lock. The object has to stay in scope until gzp has run,
  // so that add meets a locked archive.
  File holder = File::Open(dir_.File(archive), OpenMode::ReadWrite);
  holder.Lock(LockKind::Exclusive);
  const GzpResult r = RunGzpInLocale({"add", archive, "x"}, dir_.Path(), kUtf8);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "gzp: add: \\x1B[2J.gzp: in use by another program; try again when it has finished\n");
}

TEST_F(TerminalOutput, VerifyLinesAreSpelledOut) {
  // Replaces the fixture's archive. The two names differ only in the case of the J, which counts
  // as the same name; that is a warning and not a problem, so the status stays 0.
  WriteArchive(dir_, kRtlArchive, ArchiveBuilder().Stored("\x1B[2J", "1").Stored("\x1B[2j", "2"));
  const GzpResult r = RunGzpInLocale({"verify", kRtlArchive}, dir_.Path(), kUtf8);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "\\u{202E}gpj.gzp: warning: entries 0 and 1 hold the same name \"\\x1B[2J\"; the game "
            "and extraction take the first\n"
            "\\u{202E}gpj.gzp: 2 entries, 0 problems\n");
}

TEST_F(TerminalOutput, VerifyProblemLinesAreSpelledOut) {
  // A block header that disagrees with its index entry.
  WriteArchive(dir_, kRtlArchive,
               ArchiveBuilder().Block("\x1B[2J", BlockHeader{99, 5, 0, kMethodStored},
                                      ToBytes("abc"), kMethodStored));
  const GzpResult r = RunGzpInLocale({"verify", kRtlArchive}, dir_.Path(), kUtf8);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(FirstObeyed(r.out, false), std::string::npos) << r.out;
  // Only the start of the line is fixed, up to the entry's name; the wording of the problem is
  // left open.
  EXPECT_EQ(r.out.rfind("\\u{202E}gpj.gzp: entry 0 \"\\x1B[2J\": ", 0), 0u) << r.out;
}

}  // namespace
}  // namespace quarvel::test
