// Extracting the rows of the list into a folder: the Extract dialog's run and the drag out.
#pragma once

#include <string>

#include "ops/Extracting.h"
#include "ops/Job.h"
#include "view/Window.h"

namespace quarvel {

// ExtractRows of ops/Extracting.h for the rows of the list: all of them with
// options.allFiles, otherwise the selected ones; none of the archives the list's rows come
// from is replaced. PassedOver::row is the row's position in the list.
void ExtractRows(const Window& window, const ExtractOptions& options, ExtractReport& report,
                 const StopRequest& stop, const ProgressFn& progress = {});
ExtractReport ExtractRows(const Window& window, const ExtractOptions& options,
                          const StopRequest& stop, const ProgressFn& progress = {});

// What an extraction did, for the status bar: "3 files extracted to "F"", followed where
// some were passed over by "; 2 passed over: 1 existing file, 1 unsafe name".
std::string ExtractedText(const ExtractReport& report, const std::string& folder);

// The Extract dialog's run: ExtractRows, and the status text says what it did as
// ExtractedText, also after a failure once anything was written or passed over. A Cancel
// removes the file being written and ends the run quietly with the status "Extract
// cancelled, the file being written removed: " followed by what was done; every other
// failure throws as ExtractRows's, except that a refusal to write (EACCES, EPERM, EROFS) that
// names no file is thrown again naming options.folder, so its box says which folder refused.
void ExtractCommand(Window& window, const ExtractOptions& options, const StopRequest& stop,
                    const ProgressFn& progress = {});

}  // namespace quarvel
