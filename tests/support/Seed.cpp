/*
 * Both overloads let the environment's seed win over their own and print the one they return, so
 * the printed line replays the run.
 */
#include "tests/support/Seed.h"

#include <cstdlib>
#include <iostream>
#include <optional>
#include <random>

namespace quarvel::test {
namespace {

std::optional<uint32_t> SeedFromEnvironment() {
  const char* text = std::getenv("QUARVEL_SEED");
  if (text == nullptr || *text == '\0') return std::nullopt;
  return static_cast<uint32_t>(std::strtoul(text, nullptr, 10));
}

uint32_t Printed(uint32_t seed) {
  std::cout << "seed " << seed << " (replay with QUARVEL_SEED=" << seed << ")" << std::endl;
  return seed;
}

}  // namespace

uint32_t TestSeed() {
  // value_or's argument is evaluated first, so random_device is read even when the environment
  // gives the seed.
  return Printed(SeedFromEnvironment().value_or(std::random_device{}()));
}

uint32_t TestSeed(uint32_t fixed) {
  return Printed(SeedFromEnvironment().value_or(fixed));
}

}  // namespace quarvel::test
