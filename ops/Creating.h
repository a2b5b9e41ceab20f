// A new archive: the 16-byte empty one.
#pragma once

#include <functional>
#include <string>

namespace quarvel {

// What New does when something already has the archive's name.
enum class ExistingFile { Keep, Replace };

// Writes the 16-byte empty archive at path and syncs it and its folder. Where nothing has
// the name, the file is created only if still nothing has it (O_EXCL), under the exclusive
// lock. An existing file is replaced, with Replace, by a file written and synced beside it
// and renamed over it (a link's target is replaced, keeping its permission bits), while its
// exclusive lock is held: another program's lock throws Error "P is in use by another
// program" with nothing written.
//
// False, with nothing written, when the file cannot be created: the folder is missing or
// not writable, something has the name and existing is Keep, or what has it is not a
// regular file that can be written. A later failure (a full disk, a failing write, sync or
// rename) throws IoError and leaves no file this call made: the name is free again, or the
// old file is there as it was. A file that another program put at the name meanwhile is
// never removed. Only when the folder fails to sync after the rename is the empty archive
// left in place. created, if given, is called once the file is made, before it is written.
bool CreateEmptyArchive(const std::string& path, ExistingFile existing = ExistingFile::Replace,
                        const std::function<void()>& created = {});

}  // namespace quarvel
