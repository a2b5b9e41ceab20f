// The multi-source view: several archives merged into one list, adding switched off.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Row.h"
#include "ops/Listing.h"
#include "ops/Window.h"

namespace quarvel {

// After the multiple-file dialog: nullopt when the user cancelled ("No multiple sources
// selected", nothing else changes). Otherwise disables adding, clears the list and reads
// the archives in the order of window.ComparePaths (ties keep the chosen order), one row
// per name with names equal up to the case of a to z merged: the first archive's entry
// wins and every later holder's file name is appended to its Source text. A wrong
// signature ends the merge quietly with its status text; a file that cannot be opened or
// read throws IoError. Either way the rows merged so far are in the list and the update
// bracket is closed when it returns or throws. Cost: one hash lookup per entry.
// Returns Listed, Cancelled or BadSignature (ops/Listing.h), as the status text says.
ListOutcome GZPMultiSourceExecute(Window& window, Session& session,
                                  const std::optional<std::vector<std::string>>& chosen);

// Lists again what the list was last made from (Session::ListedSources), as it now is
// on disk: after another program changed an archive under the list. Nothing listed
// yet: nothing happens.
void ListAgain(Window& window, Session& session);

// A hash of name in which a to z count as A to Z and every other byte as itself: names
// that UpperAscii makes equal hash equal.
uint32_t FoldedNameHash(std::string_view name);

// The merge's rows found by name, names that differ only in the case of a to z counting
// as one: an open-addressing table of (hash, position) pairs. Equal hashes are confirmed
// by comparing the names in the rows themselves, so no name is copied. The table grows
// by doubling at half load; a lookup costs one hash and, on average, a probe or two.
class FoldedNameIndex {
 public:
  using Hash = uint32_t (*)(std::string_view name);
  static constexpr size_t kAbsent = SIZE_MAX;

  // The result of Find: the position of the matching row, or kAbsent with what Add needs.
  struct Lookup {
    size_t position;
    uint32_t hash;
  };

  // hash must hash names equal up to a-z case equal; any such function gives the same
  // results (tests pass a constant one to make every name collide).
  explicit FoldedNameIndex(Hash hash = &FoldedNameHash) : hash_(hash) {}

  // The position in rows of the row whose Name equals name up to a-z case; every
  // position added so far must lie in rows.
  Lookup Find(const std::vector<Row>& rows, std::string_view name) const {
    return Find(rows, name, HashOf(name));
  }
  // The same with hash = HashOf(name) worked out before.
  Lookup Find(const std::vector<Row>& rows, std::string_view name, uint32_t hash) const;
  uint32_t HashOf(std::string_view name) const { return hash_(name); }
  // Asks the processor to fetch the first slot that a lookup of hash reads; only a hint.
  void Prefetch(uint32_t hash) const {
#if defined(__GNUC__) || defined(__clang__)
    if (!slots_.empty()) __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
#else
    (void)hash;
#endif
  }
  // Records position as the row of the name that Find reported absent. Positions of
  // 2^32 - 1 and above throw std::length_error.
  void Add(const Lookup& absent, size_t position);
  // Makes room for `names` more names, so that adding them does not grow the table.
  void Reserve(size_t names);

 private:
  struct Slot {
    uint32_t hash;
    uint32_t positionPlusOne;  // 0: empty
  };
  void Resize(size_t slots);

  Hash hash_;
  std::vector<Slot> slots_;  // a power of two in size, or empty
  size_t used_ = 0;
};

}  // namespace quarvel
