// The status bar's text in the user's language. The window's commands set their texts in English
// (view/StatusTexts.h), byte for byte as tests and gzp know them; only what is shown is translated:
// the fixed texts whole, and the common endings after a path (" (read only)", ": 2 files added",
// ": renamed to NAME", ": undone", " (too large to undo)").
// Anything else, and every text in the "C" locale, is shown as it is.
#pragma once

#include <QString>
#include <string>

namespace quarvel::ui {

QString ShownStatus(const std::string& text);

}  // namespace quarvel::ui
