// Parses the command line of a gzp command with CLI11: flags, options with a value,
// operands, and the names after "--".
#pragma once

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace quarvel::cli {

// Thrown when the command line cannot be understood. gzp then exits with status 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The options one command understands. Long options with a value also take the
// "--name=value" form; a short one ("-C") also takes its value glued on ("-CDIR").
struct KnownOptions {
  std::set<std::string> flags;    // e.g. "--tsv"
  std::set<std::string> valued;   // e.g. "--level", "-C"
  bool dashesStartNames = false;  // what follows "--" goes to afterDashes, not operands
};

struct Arguments {
  std::set<std::string> flags;
  std::map<std::string, std::string> values;  // the last value given wins
  std::vector<std::string> operands;          // in order; a word after "--" is never an option
  std::vector<std::string> afterDashes;       // the words after "--" when dashesStartNames
  bool dashes = false;                        // "--" was given
  bool help = false;                          // "--help" or "-h" before "--"

  bool Has(const std::string& flag) const { return flags.count(flag) != 0; }
  // The value of option, or fallback when it was not given.
  std::string Value(const std::string& option, const std::string& fallback) const;
};

// Returns the candidate nearest to word by edit distance when it is near enough to be a typing
// slip: at most two edits, and fewer edits than word has letters. Otherwise returns "".
std::string Nearest(const std::string& word, const std::vector<std::string>& candidates);

// Options may stand anywhere before "--". "-" alone is an operand. Throws UsageError for
// an unknown option or an option without its value.
Arguments ParseArguments(const std::vector<std::string>& args, const KnownOptions& known);

}  // namespace quarvel::cli
