#include "cli/CommandSupport.h"
#include "cli/Commands.h"
#include "cli/RowOutput.h"

namespace quarvel::cli {

int RunList(const Arguments& args, Console& console) {
  if (args.operands.empty()) throw UsageError("missing ARCHIVE");
  CliWindow window;
  Session session;
  const auto failure = ListArchives(window, session, args.operands);
  // Rows read before a failure are shown all the same; a header alone would say nothing.
  if (!failure || window.RowCount() > 0) {
    if (args.Has("--tsv")) {
      WriteTsv(console.out, window.Rows());
    } else {
      WriteTable(console.out, window.Rows());
    }
  }
  console.out.flush();
  if (!failure) return 0;
  console.err << *failure << '\n';
  return 1;
}

}  // namespace quarvel::cli
