// The Delete command: every entry named by a selected row leaves the archive of the
// last selected row, which is compacted in place and listed again. Crash-safe: at
// every moment the file on disk is the old archive or the new one.
#pragma once

#include "ops/Progress.h"
#include "ops/Window.h"

namespace quarvel {

// With no row selected, returns without opening anything. Otherwise removes from the
// archive named by the last selected row's FullSourcePath every entry whose name equals
// (byte for byte) the Name of any selected row, moves the kept blocks together from
// offset 8 in ascending order of their old positions, writes the index after them, cuts
// the file there and lists it with GZPOpenMain. Entries that share or overlap bytes get
// a whole copy each.
//
// Failures: a wrong signature sets "Error: invalid signature in file" and returns. A kept
// entry whose block does not lie wholly inside the file fails, naming the entry, before
// anything is written. Any other failure throws; the archive is then the old one or
// the new one in content (possibly with unused bytes after its index), as after a crash
// at any instant. A failure before the header leaves the old index leaves the archive
// byte for byte as it was and the list as it was; a later one lists the archive again,
// so that no row keeps the position of a block that has moved.
// Memory: the index and one chunk of a block (RewriteTuning::chunkBytes).
void Delete1Click(Window& window, Session& session, const ProgressFn& progress = {});

}  // namespace quarvel
