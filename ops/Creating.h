// A new archive: the 16-byte empty one.
#pragma once

#include <functional>
#include <string>

namespace quarvel {

// Writes the 16-byte empty archive at path under the exclusive lock, replacing what is
// there. False when the file cannot be created (nothing written); a failed write throws
// IoError, another program's lock Error. created, if given, is called once the file is
// created, before it is written.
bool CreateEmptyArchive(const std::string& path, const std::function<void()>& created = {});

}  // namespace quarvel
