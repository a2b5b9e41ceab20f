#include <memory>

#include "cli/CommandSupport.h"
#include "cli/Commands.h"
#include "cli/RowOutput.h"

namespace quarvel::cli {

namespace {

// Hands the rows to a writer as the listing delivers them and keeps none of them, so
// that listing an archive holds one batch of rows, not all of them.
class WritingWindow : public CliWindow {
 public:
  explicit WritingWindow(RowWriter& writer) : writer_(writer) {}
  void AppendRows(std::vector<Row> rows) override {
    for (const Row& row : rows) writer_.Add(row);
  }

 private:
  RowWriter& writer_;
};

std::unique_ptr<RowWriter> WriterFor(const Arguments& args, std::ostream& out) {
  if (args.Has("--tsv")) return std::make_unique<TsvWriter>(out);
  return std::make_unique<TableWriter>(out);
}

}  // namespace

int RunList(const Arguments& args, Console& console) {
  if (args.operands.empty()) throw UsageError("missing ARCHIVE");
  const std::unique_ptr<RowWriter> writer = WriterFor(args, console.out);
  WritingWindow window(*writer);
  Session session;
  const auto failure = ListArchives(window, session, args.operands);
  // Rows read before a failure are shown all the same; a header alone would say nothing.
  if (!failure || writer->RowCount() > 0) writer->Finish();
  console.out.flush();
  if (!failure) return 0;
  console.err << *failure << '\n';
  return 1;
}

}  // namespace quarvel::cli
