/*
 * Turns the window's rows into the input of an extraction, and its report into a status sentence.
 * The overloads here all end in the one that takes TakenRows. The report is filled through a
 * reference, so ExtractCommand can still say what was done when the run throws. There a cancel
 * ends the command, while other failures go on to the caller.
 */
#include "view/ExtractRows.h"

#include <algorithm>
#include <cerrno>

#include "core/Error.h"
#include "ops/Job.h"
#include "view/StatusTexts.h"

namespace quarvel {

namespace {

TakenRows TakenRowsOf(const Window& window, bool allFiles) {
  TakenRows taken;
  for (size_t i = 0; i < window.RowCount(); ++i) {
    const Row& row = window.RowAt(i);
    // Noted before the selection test, so that the archives of unselected rows are protected too.
    taken.listedArchives.emplace(row.FullSourcePath());
    if (!allFiles && !window.IsSelected(i)) continue;
    // These are pointers to the window's own rows, so its list must stay unchanged until the
    // extraction ends. rows and numbers run in parallel: with rows 1 and 3 selected, numbers is
    // {1, 3}.
    taken.rows.push_back(&row);
    taken.numbers.push_back(i);
  }
  return taken;
}

bool IsRefusal(int code) {
  return code == EACCES || code == EPERM || code == EROFS;
}

}  // namespace

void ExtractRows(const Window& window, const ExtractOptions& options, ExtractReport& report,
                 const StopRequest& stop, const ProgressFn& progress) {
  ExtractRows(TakenRowsOf(window, options.allFiles), options, report, stop, progress);
}

ExtractReport ExtractRows(const Window& window, const ExtractOptions& options,
                          const StopRequest& stop, const ProgressFn& progress) {
  // This report is lost if the run throws; a caller that needs the partial counts passes its own.
  ExtractReport report;
  ExtractRows(window, options, report, stop, progress);
  return report;
}

std::string ExtractedText(const ExtractReport& report, const std::string& folder) {
  std::string text = status::Files(report.written) + " extracted to \"" + folder + '"';
  if (report.passedOver.empty()) return text;
  struct Reason {
    PassedOver::Reason reason;
    const char* one;
    const char* many;
  };
  // The order here is the order in the text. A reason without an entry would count in the total
  // but not be named.
  static constexpr Reason kReasons[] = {
      {PassedOver::Reason::FileExists, "existing file", "existing files"},
      {PassedOver::Reason::UnsafeName, "unsafe name", "unsafe names"},
      {PassedOver::Reason::IsAnArchive, "name of a listed archive", "names of listed archives"},
      {PassedOver::Reason::NotAFile, "folder or special file", "folders or special files"},
      {PassedOver::Reason::NoLocaleForm, "name the system cannot write",
       "names the system cannot write"}};
  text += "; " + std::to_string(report.passedOver.size()) + " passed over:";
  const char* separator = " ";
  for (const Reason& reason : kReasons) {
    const auto count = static_cast<size_t>(
        std::count_if(report.passedOver.begin(), report.passedOver.end(),
                      [&](const PassedOver& p) { return p.reason == reason.reason; }));
    if (count == 0) continue;
    text += separator + std::to_string(count) + ' ' + (count == 1 ? reason.one : reason.many);
    separator = ", ";
  }
  return text;
}

void ExtractCommand(Window& window, const ExtractOptions& options, const StopRequest& stop,
                    const ProgressFn& progress) {
  ExtractReport report;
  // Reads report when called, so the text has the counts reached by then.
  const auto say = [&](const std::string& before) {
    window.SetStatusText(before + ExtractedText(report, options.folder));
  };
  try {
    ExtractRows(window, options, report, stop, progress);
  } catch (const Interrupted& stopped) {
    const bool cancelled = stopped.Signal() == kCancelRequest;
    say(cancelled ? std::string(status::kExtractCancelled) : std::string());
    if (!cancelled) throw;
    return;
  } catch (const IoError& error) {
    // A run that failed before doing anything leaves the earlier status text in place.
    if (report.written > 0 || !report.passedOver.empty()) say({});
    // A refusal that names no file is the folder's: its box names the folder.
    if (error.Path().empty() && IsRefusal(error.Code()))
      throw IoError(error.what(), error.Code(), options.folder);
    throw;
  } catch (...) {
    if (report.written > 0 || !report.passedOver.empty()) say({});
    throw;
  }
  say({});
}

}  // namespace quarvel
