// Every text the status bar shows, in one place: the window's commands set them, the window
// shows them, and tests compare against them. Those that gzp prints too are in ops/Messages.h.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "ops/Messages.h"

namespace quarvel::status {

inline constexpr std::string_view kNewArchiveCreated = "New archive created";
inline constexpr std::string_view kNoNewArchiveCreated = "No new archive created";
inline constexpr std::string_view kMultipleSourcesSelected = "Multiple Sources selected";
inline constexpr std::string_view kNoMultipleSourcesSelected = "No multiple sources selected";
inline constexpr std::string_view kClickedIntoFilelist = "Clicked into filelist";
// By slider position: 0 "Best" to 3 "None".
inline constexpr std::array<std::string_view, 4> kCompressionLevels = {
    "Best compression", "Medium compression", "Fast compression", "No compression"};

// The archive listed: its path in double quotes, or followed by " (read only)".
inline std::string Opened(const std::string& path, bool readOnly) {
  return readOnly ? path + " (read only)" : '"' + path + '"';
}
// What a command changed, after the text of the listing that followed it.
inline std::string WithChange(const std::string& listed, const std::string& change) {
  return listed + ": " + change;
}
inline std::string FilesAdded(size_t count) {
  return Files(count) + " added";
}
inline std::string FilesDeleted(size_t count) {
  return Files(count) + " deleted";
}
inline std::string FilesReplaced(size_t count) {
  return Files(count) + " replaced";
}
inline std::string RenamedTo(const std::string& name) {
  return "renamed to " + name;
}
inline constexpr std::string_view kReplaceCancelled = "Replace cancelled: the archive is as it was";
inline constexpr std::string_view kAddCancelled = "Add cancelled: the archive is as it was";
inline constexpr std::string_view kDeleteCancelled =
    "Delete cancelled: every archive not yet compacted is as it was";
// A Cancel that came once blocks were moving: the delete went on to its end.
inline constexpr std::string_view kTooLateToCancel = " (too far along to cancel)";
// An entry opened with the desktop's program, from its copy at path.
inline std::string OpenedAsCopy(const std::string& name, const std::string& path) {
  return name + " opened from its copy \"" + path + '"';
}
// After the listing's text: the last change was undone.
inline constexpr std::string_view kUndone = "undone";
// The end of a delete's or a replace's text when it removed too many blocks to keep for an undo.
inline constexpr std::string_view kTooLargeToUndo = " (too large to undo)";
inline constexpr std::string_view kExtractCancelled =
    "Extract cancelled, the file being written removed: ";

inline std::string ClickedIntoColumnHeader(int column) {
  return "Clicked into filelist column header " + std::to_string(column);
}

}  // namespace quarvel::status
