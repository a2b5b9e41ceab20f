// Reads the command line of a gzp command with CLI11 into the options the command declares,
// its operands, and the names after "--".
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace quarvel::cli {

// Thrown when the command line cannot be understood. gzp then exits with status 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Returns the candidate nearest to word by edit distance when it is near enough to be a typing
// slip: at most two edits, and fewer edits than word has letters. Otherwise returns "".
std::string Nearest(const std::string& word, const std::vector<std::string>& candidates);

// Fills the flags and options that app declares from words, and operands with the words that are
// not options, in order. Options may stand anywhere before "--"; a word after it is never an
// option, and goes to namesAfterDashes when given, else to operands. "-" alone is an operand.
// Long options with a value also take the "--name=value" form, a short one ("-C") its value
// glued on ("-CDIR"); the last value given wins. Returns false, with nothing else read, when
// "--help" or "-h" comes before "--". Throws UsageError for an unknown option or an option
// without its value.
bool ParseCommandLine(CLI::App& app, const std::vector<std::string>& words,
                      std::vector<std::string>& operands,
                      std::vector<std::string>* namesAfterDashes = nullptr);

}  // namespace quarvel::cli
