// The table for people: names decoded from Windows-1252 into the locale's character set,
// columns aligned by display width, numbers to the right, and a totals line.
#include <gtest/gtest.h>

#include "tests/cli/GzpProcess.h"

namespace quarvel::test {
namespace {

struct TableCase {
  const char* label;
  const char* locale;
  const char* out;
};
void PrintTo(const TableCase& c, std::ostream* os) {
  *os << c.label;
}

class Table : public ::testing::TestWithParam<TableCase> {};

// An archive whose name is two wide characters (four columns, six bytes), holding a name
// with 0xE9 (é, one column, two bytes in UTF-8) and one with 0x80 (€) and 0x81 (undefined
// in the code page: a C1 control, escaped).
TEST_P(Table, AlignsDecodedNamesByDisplayWidth) {
  TempDir dir;
  WriteArchive(dir, "\xE6\x97\xA5\xE6\x9C\xAC.gzp",
               ArchiveBuilder()
                   .Stored("caf\xE9.tga", "12345", DosDate(2005, 3, 14, 13, 45, 10))
                   .Stored("\x80\x81.txt", "")
                   .Compressed("long.bin", std::string(1000, 'z')));
  const GzpResult r =
      RunGzpInLocale({"list", "\xE6\x97\xA5\xE6\x9C\xAC.gzp"}, dir.Path(), GetParam().locale);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    Locales, Table,
    ::testing::Values(
        TableCase{
            "utf8", "C.UTF-8",
            "Name       Type  Source    Size  Packed Size  Compression  Date\n"
            "caf\xC3\xA9.tga   tga   \xE6\x97\xA5\xE6\x9C\xAC.gzp     5           21         none  "
            "03/14/05 13:45:10\n"
            "\xE2\x82\xAC\\x81.txt  txt   \xE6\x97\xA5\xE6\x9C\xAC.gzp     0           16         "
            "none  "
            "unknown\n"
            "long.bin   bin   \xE6\x97\xA5\xE6\x9C\xAC.gzp  1000          137      13.70 %  "
            "unknown\n"
            "3 entries                  1005          174      17.31 %\n"},
        // Without the characters, the bytes of names and paths are spelled out and count one
        // column each.
        TableCase{
            "ascii", "C",
            "Name          Type  Source                        Size  Packed Size  "
            "Compression  Date\n"
            "caf\\xE9.tga   tga   \\xE6\\x97\\xA5\\xE6\\x9C\\xAC.gzp     5           21    "
            "     none  03/14/05 13:45:10\n"
            "\\x80\\x81.txt  txt   \\xE6\\x97\\xA5\\xE6\\x9C\\xAC.gzp     0           16    "
            "     none  unknown\n"
            "long.bin      bin   \\xE6\\x97\\xA5\\xE6\\x9C\\xAC.gzp  1000          137      "
            "13.70 %  unknown\n"
            "3 entries                                         1005          174      17.31 %\n"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace quarvel::test
