// Entries opened with the desktop's program: each is written as a copy into a private folder,
// and a copy that changes there can be put back into its archive, as Replace would put it.
#pragma once

#include <cstddef>
#include <list>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/Error.h"
#include "core/File.h"
#include "ops/Job.h"
#include "view/Window.h"

namespace quarvel {

struct OpenCopy {
  std::string file;     // the copy
  std::string archive;  // the archive of its row (FullSourcePath)
  std::string name;     // the entry's name
  // The copy as written or as last put back: a copy that still is so needs not be kept.
  std::optional<FileStamp> settled;
  // The copy as the user was last asked about it: it is offered again once it changes again.
  std::optional<FileStamp> answered;
};

// The archive has been changed by another program since the copy was made.
class ChangedSinceCopied : public Error {
 public:
  ChangedSinceCopied(const std::string& archive, const std::string& name);
};

class OpenCopies {
 public:
  // Copies go into folders numbered from 1 inside folder, which the caller made private.
  explicit OpenCopies(std::string folder);

  // Writes the entry of the row at index row into a fresh numbered folder, under its name, as
  // extraction writes it, and remembers the state of its archive. nullptr when extraction passes
  // the entry over (an unsafe name); a read or write failure throws, leaving nothing.
  const OpenCopy* Make(const Window& window, size_t row);

  // The copies that differ on disk from the state they were last asked about, and not gone.
  std::vector<const OpenCopy*> ToOffer() const;
  // The user was asked about the copy as it now is.
  void Answered(const std::string& file);

  // The window's own change begins: an archive of a copy whose state is not the one the window
  // knows has been changed by another program. And when it has ended, the window knows the new
  // state of every archive.
  void BeforeOwnChange();
  void AfterOwnChange();
  // Whether the archive of the copy is no longer as the window last knew it.
  bool ChangedElsewhere(const OpenCopy& copy) const;

  // Puts the copy back: Replace of the entries of its name in its archive, by the window's
  // compression level, then lists again and sets the status text to the listing's text followed
  // by ": 1 file replaced". Throws ChangedSinceCopied with nothing written when the archive has
  // been changed by another program since the copy was made; other failures as ReplaceFiles.
  void PutBack(Window& window, Session& session, const std::string& file, const StopRequest& stop,
               const ProgressFn& progress = {});

  // When the window closes: removes every copy that is as written or as last put back, with its
  // numbered folder, and returns the paths of the others, which stay.
  std::vector<std::string> RemoveSettled();

 private:
  OpenCopy* Find(const std::string& file);

  std::string folder_;
  int made_ = 0;
  std::list<OpenCopy> copies_;
  // Each archive of a copy as the window last knew it; nullopt when it could not be read.
  std::map<std::string, std::optional<FileStamp>> known_;
  std::map<std::string, bool> changedElsewhere_;
};

}  // namespace quarvel
