// Shared by the fuzz targets: a scratch folder per process, whole-file helpers, the
// promise check that stops the run, and the guard that tells a clean failure from a fault.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace quarvel::fuzz {

using Bytes = std::vector<uint8_t>;

// A folder of this process only, created on first use: below /dev/shm when that exists
// (the operations work on files, and memory-backed files keep the runs fast), else below
// the system's temporary folder. Removed with its contents when the process exits normally.
const std::filesystem::path& Scratch();

// Replaces the file with exactly these bytes. Aborts the run when it cannot.
void WriteWhole(const std::filesystem::path& path, const uint8_t* data, size_t size);
// The whole file; empty when it cannot be read.
Bytes ReadWhole(const std::filesystem::path& path);

// Prints which promise broke and stops with a trap, so libFuzzer records the input.
[[noreturn]] void Broken(const std::string& promise);
inline void Check(bool kept, const char* promise) {
  if (!kept) Broken(promise);
}

// Runs step. true: it returned; false: it threw quarvel::Error (a clean failure, the
// way every command ends on damaged input). Any other exception breaks the promise that
// failures are reported with the user's message, and stops the run.
bool Guarded(const std::function<void()>& step);

// Reads input bytes from the front; past the end every read gives 0.
class InputReader {
 public:
  InputReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  uint32_t U32();
  const uint8_t* Rest() const { return data_ + pos_; }
  size_t RestSize() const { return size_ - pos_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

}  // namespace quarvel::fuzz
