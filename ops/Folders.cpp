/*
 * Expands a list of paths into a flat list of files, keeping the order given. Each folder's names
 * are read and sorted before any is examined, and subfolders are descended into at their place,
 * all appending to one shared vector.
 */
#include "ops/Folders.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "core/Error.h"
#include "core/File.h"

namespace quarvel {

namespace {

// The names in the folder, "." and ".." left out, in byte order.
std::vector<std::string> NamesIn(const std::string& folder) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) ThrowIoError(errno, folder);
  std::vector<std::string> names;
  // readdir returns null both at the end and on failure, so errno is zeroed before each call to
  // tell the two apart.
  errno = 0;
  while (const dirent* e = ::readdir(dir.get())) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
    errno = 0;
  }
  if (errno != 0) ThrowIoError(errno, folder);
  std::sort(names.begin(), names.end());
  return names;
}

// folder must not be empty, as back() is called on it; "a" and "a/" both give "a/x".
std::string Inside(const std::string& folder, const std::string& name) {
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

void AddFilesOf(const std::string& folder, bool recursive, std::vector<std::string>& files) {
  for (const std::string& name : NamesIn(folder)) {
    const std::string path = Inside(folder, name);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) continue;  // gone since it was listed
    if (S_ISDIR(st.st_mode)) {
      if (recursive) AddFilesOf(path, recursive, files);
      continue;
    }
    // stat overwrites st with the link's target, so a link to a folder, already past the folder
    // test, fails the regular-file test below.
    if (S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) != 0) continue;
    if (S_ISREG(st.st_mode)) files.push_back(path);
  }
}

}  // namespace

std::vector<std::string> FilesOfFolders(const std::vector<std::string>& paths, bool recursive) {
  std::vector<std::string> files;
  for (const std::string& path : paths) {
    if (!path.empty() && IsFolder(path)) {
      AddFilesOf(path, recursive, files);
    } else {
      files.push_back(path);
    }
  }
  return files;
}

}  // namespace quarvel
