#include <memory>

#include "cli/CommandSupport.h"
#include "cli/Commands.h"
#include "cli/RowOutput.h"

namespace quarvel::cli {

namespace {

std::unique_ptr<RowWriter> WriterFor(const Arguments& args, std::ostream& out) {
  if (args.Has("--tsv")) return std::make_unique<TsvWriter>(out);
  return std::make_unique<TableWriter>(out);
}

}  // namespace

int RunList(const Arguments& args, Console& console) {
  if (args.operands.empty()) throw UsageError("missing ARCHIVE");
  const std::unique_ptr<RowWriter> writer = WriterFor(args, console.out);
  // Rows go to the writer as they are read, so listing an archive keeps none of them.
  const auto failure =
      ListArchives(args.operands, [&writer](const ListedEntry& e) { writer->Add(e.row); });
  // Rows read before a failure are shown all the same; a header alone would say nothing.
  if (!failure || writer->RowCount() > 0) writer->Finish();
  console.out.flush();
  if (!failure) return 0;
  Tell(console, {"list", {}, {}}, failure->archive, failure->text);
  return 1;
}

}  // namespace quarvel::cli
