// Runs the built gzp binary as a process and captures what it writes and its status.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ArchiveBuilder.h"

namespace quarvel::test {

struct GzpResult {
  int status = -1;  // the exit status; -1 when the process did not exit normally
  std::string out;
  std::string err;
};

// Runs "gzp args..." in the folder cwd, with standard input from /dev/null, standard
// output and standard error captured through files, and LC_ALL=C so that dates read like
// 03/14/05 13:45:10.
GzpResult RunGzp(const std::vector<std::string>& args, const std::filesystem::path& cwd);

// As RunGzp, with LC_ALL set to locale instead of C.
GzpResult RunGzpInLocale(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                         const std::string& locale);

// As RunGzp, with TZ set to timeZone, such as "XST-2" for two hours ahead of UTC.
GzpResult RunGzpInTimeZone(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                           const std::string& timeZone);

// As RunGzp, with standard output sent to the file stdoutPath (such as /dev/full) and
// not captured.
GzpResult RunGzpWithStdout(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                           const std::string& stdoutPath);

// As RunGzp, started with the signal already pending and blocked, as a signal sent in the moment
// between the start of the process and gzp's first line would be.
GzpResult RunGzpWithPendingSignal(const std::vector<std::string>& args,
                                  const std::filesystem::path& cwd, int signal);

// As RunGzpInLocale, with standard output a pseudo-terminal; out is what the terminal received.
GzpResult RunGzpOnTerminal(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                           const std::string& locale);

// Writes the archive into the folder under name.
void WriteArchive(const TempDir& dir, const std::string& name, const ArchiveBuilder& archive);

// Overwrites four bytes of a file with value, little-endian.
void PatchI32(const std::filesystem::path& path, size_t offset, int32_t value);

// Cuts a file down to size bytes.
void Truncate(const std::filesystem::path& path, size_t size);

// An MS-DOS date and time from its fields.
uint32_t DosDate(int year, int month, int day, int hour, int minute, int second);

}  // namespace quarvel::test
