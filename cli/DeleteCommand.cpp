#include "cli/CommandSupport.h"
#include "cli/Commands.h"
#include "ops/Deleting.h"

namespace quarvel::cli {

namespace {

bool AnySelected(const Window& window) {
  for (size_t i = 0; i < window.RowCount(); ++i) {
    if (window.IsSelected(i)) return true;
  }
  return false;
}

}  // namespace

int RunDelete(const Arguments& args, Console& console) {
  if (args.operands.empty()) throw UsageError("missing ARCHIVE");
  const std::vector<std::string> names(args.operands.begin() + 1, args.operands.end());
  if (names.empty()) throw UsageError("missing NAME");
  const std::string& archive = args.operands[0];
  return RunReportingFailures(console, [&] {
    CliWindow window;
    Session session;
    if (const auto failure = ListArchives(window, session, {archive})) {
      console.err << *failure << '\n';
      return 1;
    }
    const std::vector<std::string> missing = SelectRowsNamed(window, names);
    for (const std::string& name : missing) {
      console.err << "gzp delete: " << Quoted(archive) << " holds no entry named " << Quoted(name)
                  << '\n';
    }
    if (!AnySelected(window)) return 1;  // nothing to remove: the file stays as it is
    Delete1Click(window, session);
    if (!IsOpenedStatus(window.StatusText(), archive)) {
      console.err << window.StatusText() << '\n';
      return 1;
    }
    return missing.empty() ? 0 : 1;
  });
}

}  // namespace quarvel::cli
