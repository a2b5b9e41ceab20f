// gzp list --json, read back by Qt's JSON parser, and list -1/--names.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "tests/cli/GzpProcess.h"

namespace quarvel::test {
namespace {

// 0xE9, control bytes, a quote and a backslash: the JSON must escape or decode each.
const std::string kOddName = "caf\xE9\x01\x1F\"\\\x80.txt";

class ListJson : public ::testing::Test {
 protected:
  // The three entries cover a dated stored one with an awkward name, an undated compressed one,
  // and one with neither name nor content.
  void SetUp() override {
    WriteArchive(dir_, "a.gzp",
                 ArchiveBuilder()
                     .Stored(kOddName, "12345", DosDate(2005, 3, 14, 13, 45, 10))
                     .Compressed("long.txt", std::string(1000, 'x'))
                     .Stored("", ""));
  }
  // Uses EXPECT because the ASSERT macros need a function returning void. After a parse error the
  // array comes back empty, so callers check its size as well.
  QJsonArray Parse(const std::string& out) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(out), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << out;
    EXPECT_TRUE(doc.isArray()) << out;
    return doc.array();
  }
  TempDir dir_;
};

TEST_F(ListJson, IsOneArrayWithEveryField) {
  const GzpResult r = RunGzp({"list", "--json", "a.gzp"}, dir_.Path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  const QJsonArray rows = Parse(r.out);
  ASSERT_EQ(rows.size(), 3);

  const QJsonObject odd = rows[0].toObject();
  // QJsonObject gives its keys sorted, so this pins the set of fields, not the order in which they
  // are written.
  EXPECT_EQ(odd.keys(), (QStringList{"date", "method", "name", "offset", "packed_size", "ratio",
                                     "size", "source", "type"}));
  // The stored bytes are decoded as Windows-1252: 0xE9 becomes U+00E9 and 0x80 becomes the euro
  // sign, U+20AC.
  EXPECT_EQ(odd["name"].toString(), QString::fromUtf8("caf\u00E9\x01\x1F\"\\\u20AC.txt"));
  EXPECT_EQ(odd["type"].toString(), "txt");
  EXPECT_EQ(odd["source"].toString(), "a.gzp");
  EXPECT_EQ(odd["size"].toInt(), 5);
  EXPECT_EQ(odd["packed_size"].toInt(), 21);
  // A stored entry has the field with a null value; a missing field would be undefined in Qt, and
  // isNull would be false.
  EXPECT_TRUE(odd["ratio"].isNull());
  EXPECT_EQ(odd["method"].toString(), "stored");
  EXPECT_EQ(odd["date"].toString(), "2005-03-14T13:45:10");
  EXPECT_EQ(odd["offset"].toInt(), 8);

  const QJsonObject packed = rows[1].toObject();
  EXPECT_EQ(packed["method"].toString(), "compressed");
  EXPECT_TRUE(packed["ratio"].isDouble());
  const double ratio = packed["packed_size"].toDouble() / packed["size"].toDouble() * 100;
  // The printed ratio is rounded to two decimals, which can move it by up to 0.005; the tolerance
  // sits just above that.
  EXPECT_NEAR(packed["ratio"].toDouble(), ratio, 0.006);
  EXPECT_TRUE(packed["date"].isNull());
  // The first entry starts at 8 and takes 5 + 16 = 21 bytes.
  EXPECT_EQ(packed["offset"].toInt(), 8 + 21);

  EXPECT_EQ(rows[2].toObject()["name"].toString(), "");
}

TEST_F(ListJson, EmptyArchiveGivesAnEmptyArray) {
  WriteArchive(dir_, "empty.gzp", ArchiveBuilder());
  const GzpResult r = RunGzp({"list", "--json", "empty.gzp"}, dir_.Path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Parse(r.out).size(), 0);
}

// b.gzp has two entries and a.gzp three; long.txt is in both and shares a row, which leaves four.
TEST_F(ListJson, MergedArchivesNameTheirSources) {
  WriteArchive(dir_, "b.gzp", ArchiveBuilder().Stored("long.txt", "b").Stored("own", "o"));
  const GzpResult r = RunGzp({"list", "--json", "b.gzp", "a.gzp"}, dir_.Path());
  EXPECT_EQ(r.status, 0);
  const QJsonArray rows = Parse(r.out);
  ASSERT_EQ(rows.size(), 4);
  for (const QJsonValue& row : rows) {
    if (row.toObject()["name"].toString() == "long.txt") {
      EXPECT_TRUE(row.toObject()["source"].toString().contains("b.gzp")) << r.out;
    }
  }
}

// A listing that fails part-way still writes one whole array, then the failure.
TEST_F(ListJson, PartWayFailureKeepsTheArrayWhole) {
  // Losing three bytes spoils only the second entry, so one row is expected. Parse also proves
  // that the closing bracket was written after the failure.
  Bytes cut = ArchiveBuilder().Stored("one", "1").Stored("two", "22").Build();
  cut.resize(cut.size() - 3);
  WriteFileBytes(dir_.File("cut.gzp"), cut);
  const GzpResult r = RunGzp({"list", "--json", "cut.gzp"}, dir_.Path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "gzp: list: cut.gzp: Read beyond end of file.\n");
  EXPECT_EQ(Parse(r.out).size(), 1);
}

struct NamesCase {
  const char* label;
  std::vector<std::string> args;
  int status;
  std::string out;
};
void PrintTo(const NamesCase& c, std::ostream* os) {
  *os << c.label;
}

// ListJson is not a parameterized fixture, so the parameter interface is added beside it; the
// cases then reuse its a.gzp.
class ListNames : public ListJson, public ::testing::WithParamInterface<NamesCase> {};

TEST_P(ListNames, OneNameALine) {
  const GzpResult r = RunGzp(GetParam().args, dir_.Path());
  EXPECT_EQ(r.status, GetParam().status);
  EXPECT_EQ(r.out, GetParam().out);
}

// With -1 the backslash is doubled while 0xE9, 0x80 and the two control bytes pass through raw.
// The entry without a name still gets its line, hence the empty one at the end. Asking for names
// together with --tsv or --json is a usage error: status 2 and nothing on stdout.
INSTANTIATE_TEST_SUITE_P(
    Forms, ListNames,
    ::testing::Values(
        NamesCase{
            "short", {"list", "-1", "a.gzp"}, 0, "caf\xE9\x01\x1F\"\\\\\x80.txt\nlong.txt\n\n"},
        NamesCase{
            "long", {"list", "--names", "a.gzp"}, 0, "caf\xE9\x01\x1F\"\\\\\x80.txt\nlong.txt\n\n"},
        NamesCase{"withTsv", {"list", "-1", "--tsv", "a.gzp"}, 2, ""},
        NamesCase{"withJson", {"list", "--json", "--names", "a.gzp"}, 2, ""}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace quarvel::test
