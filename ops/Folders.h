// The files that folders given to add stand for. An entry holds a bare name, so a folder is
// added as the files it holds, each under its own file name.
#pragma once

#include <string>
#include <vector>

namespace quarvel {

// The paths, each folder among them replaced by the regular files directly inside it in byte
// order of their names, and with recursive also by those below it: a subfolder's files come
// at the subfolder's place in that order. A link inside a folder is followed to a regular
// file, never into a folder, so no walk loops. What is neither (a FIFO, a device, a link to
// nothing) is left out. A path that is no folder stays as given, for AddFiles to take or
// refuse. A folder that cannot be read throws IoError naming it; nothing is written by this.
std::vector<std::string> FilesOfFolders(const std::vector<std::string>& paths, bool recursive);

}  // namespace quarvel
