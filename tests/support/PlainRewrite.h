// Writing an archive's index without any crash safety: for fixtures and benchmarks that
// make archives of their own. The user's archives are rewritten through ops/Rewrite.h.
#pragma once

#include <cstdint>
#include <vector>

#include "core/File.h"
#include "core/Format.h"

namespace quarvel {

// One index entry at the current position.
void WriteIndexEntry(File& file, const IndexEntry& e);

// Writes the index at the current position (one write), cuts the file after it, then
// writes the archive header pointing at it (the last write). Returns the new
// indexOffset. Throws Error before writing anything when a name is too long or the
// index would end beyond 2^31 - 1 bytes.
int32_t FinishRewrite(File& file, int32_t signature, int32_t preservedWord,
                      const std::vector<IndexEntry>& entries);

}  // namespace quarvel
