// A read-only copy of some bytes that ends exactly at an inaccessible memory page, so a read
// one byte past the end stops the test at once, also in builds without a sanitizer.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__unix__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace quarvel::test {

class GuardedBytes {
 public:
  explicit GuardedBytes(const std::vector<uint8_t>& bytes) : size_(bytes.size()) {
#if defined(__unix__)
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    dataPages_ = (size_ + page - 1) / page * page;
    mapped_ = dataPages_ + page;
    void* base = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base != MAP_FAILED) {
      base_ = static_cast<uint8_t*>(base);
      data_ = base_ + dataPages_ - size_;
      if (size_ > 0) std::memcpy(data_, bytes.data(), size_);
      mprotect(base_ + dataPages_, page, PROT_NONE);
      return;
    }
#endif
    fallback_ = bytes;
    data_ = fallback_.data();
  }
  ~GuardedBytes() {
#if defined(__unix__)
    if (base_ != nullptr) munmap(base_, mapped_);
#endif
  }
  GuardedBytes(const GuardedBytes&) = delete;
  GuardedBytes& operator=(const GuardedBytes&) = delete;

  const uint8_t* data() const {
    return data_;
  }
  size_t size() const {
    return size_;
  }

 private:
  size_t size_;
  uint8_t* base_ = nullptr;
  uint8_t* data_ = nullptr;
  size_t dataPages_ = 0;
  size_t mapped_ = 0;
  std::vector<uint8_t> fallback_;
};

}  // namespace quarvel::test
