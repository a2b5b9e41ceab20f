/*
 * Gives a fuzz target its file access and its verdicts. Inputs are written to files below one
 * scratch folder, steps run under a guard, and a broken promise ends in a trap instead of a
 * return. A file that cannot be written also stops the run, so a target never works on partial
 * input.
 */
#include "fuzz/FuzzSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <new>
#include <system_error>

#include "core/Error.h"

namespace quarvel::fuzz {

namespace fs = std::filesystem;

namespace {

fs::path MakeScratch() {
  std::error_code ec;
  fs::path base =
      fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
  // mkdtemp replaces the six X characters in place, so pattern holds the real folder name
  // afterwards.
  std::string pattern = (base / "quarvel-fuzz-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr)
    Broken("a scratch folder can be made below " + base.string());
  return pattern;
}

void RemoveScratch() {
  std::error_code ec;
  fs::remove_all(Scratch(), ec);
}

}  // namespace

const fs::path& Scratch() {
  static const fs::path path = [] {
    fs::path p = MakeScratch();
    std::atexit(RemoveScratch);
    return p;
  }();
  return path;
}

void WriteWhole(const fs::path& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  // Closing flushes the buffered bytes, so a failure that shows only then still reaches the check
  // below.
  out.close();
  if (!out) Broken("the fuzz input can be written to " + path.string());
}

Bytes ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Broken(const std::string& promise) {
  std::fprintf(stderr, "\nBROKEN PROMISE: %s\n", promise.c_str());
  std::fflush(stderr);
  __builtin_trap();
}

bool Guarded(const std::function<void()>& step) {
  try {
    step();
    return true;
  } catch (const quarvel::Error&) {
    return false;
  } catch (const std::bad_alloc&) {
    Broken("no allocation is sized beyond what the input can hold (std::bad_alloc)");
  } catch (const std::exception& e) {
    Broken(std::string("failures are quarvel::Error, not ") + typeid(e).name() + ": " + e.what());
  } catch (...) {
    Broken("failures are quarvel::Error, not an unknown exception");
  }
}

uint32_t InputReader::U32() {
  uint32_t v = 0;
  // The first byte is the lowest. With only 34 12 left, the result is 0x00001234, since Byte gives
  // 0 past the end.
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(Byte()) << (8 * i);
  return v;
}

}  // namespace quarvel::fuzz
