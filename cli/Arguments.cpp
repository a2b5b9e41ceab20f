#include "cli/Arguments.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <set>

namespace quarvel::cli {

namespace {

// The spellings of the options a command declares: flags, and options that take a value.
struct Spellings {
  std::set<std::string> flags;   // e.g. "--tsv", "-v"
  std::set<std::string> valued;  // e.g. "--level", "-C"
};

Spellings SpellingsOf(const CLI::App& app) {
  Spellings spellings;
  for (const CLI::Option* option : app.get_options()) {
    if (option == app.get_help_ptr()) continue;  // suggested after every other option
    std::set<std::string>& names =
        option->get_expected_max() == 0 ? spellings.flags : spellings.valued;
    for (const std::string& name : option->get_snames()) names.insert("-" + name);
    for (const std::string& name : option->get_lnames()) names.insert("--" + name);
  }
  return spellings;
}

// "unknown option X", with the nearest known option when there is one.
std::string UnknownOption(const std::string& arg, const Spellings& known) {
  std::vector<std::string> options(known.flags.begin(), known.flags.end());
  options.insert(options.end(), known.valued.begin(), known.valued.end());
  options.push_back("--help");
  const std::string name = arg.substr(0, arg.find('='));
  const std::string nearest = Nearest(name, options);
  return "unknown option " + arg + (nearest.empty() ? "" : "; did you mean " + nearest + "?");
}

bool LooksLikeOption(const std::string& arg) {
  return arg.size() > 1 && arg[0] == '-';
}

// The words before the first "--", in the terms CLI11 reads them, and the words after it.
struct WordsForCli11 {
  std::vector<std::string> reversed;  // as CLI::App::parse takes them
  std::vector<std::string> afterDashes;
};

// What gzp reads otherwise than CLI11, before CLI11 reads it. After "--" come only names, never
// options, so CLI11 gets the words before it alone. CLI11 takes "--flag=value" as a flag set to a
// value, where gzp refuses it as an unknown option; and for "--name=" it takes the value from the
// next word, where gzp takes the empty text.
WordsForCli11 InCli11Terms(const std::vector<std::string>& words, const Spellings& known) {
  WordsForCli11 terms;
  const auto dashes = std::find(words.begin(), words.end(), "--");
  if (dashes != words.end()) terms.afterDashes.assign(dashes + 1, words.end());
  std::vector<std::string> kept;
  for (auto word = words.begin(); word != dashes; ++word) {
    const size_t eq = word->rfind("--", 0) == 0 ? word->find('=') : std::string::npos;
    const std::string name = eq == std::string::npos ? "" : word->substr(0, eq);
    if (known.flags.count(name) != 0 || name == "--help") {
      throw UsageError(UnknownOption(*word, known));
    }
    if (known.valued.count(name) != 0 && eq + 1 == word->size()) {
      kept.insert(kept.end(), {name, ""});
    } else {
      kept.push_back(*word);
    }
  }
  terms.reversed.assign(kept.rbegin(), kept.rend());
  return terms;
}

// What CLI11 accepts and gzp refuses, after CLI11 has read it: the options it does not know, which
// it keeps aside, and a word such as "-3", which it takes for an operand.
void RefuseUnknownOptions(const CLI::App& app, const std::vector<std::string>& operands,
                          const Spellings& known) {
  const std::vector<std::string> unknown = app.remaining();
  if (!unknown.empty()) throw UsageError(UnknownOption(unknown.front(), known));
  for (const std::string& operand : operands) {
    if (LooksLikeOption(operand)) throw UsageError(UnknownOption(operand, known));
  }
}

// CLI11 reports an option that comes last without its value as "NAME: 1 required ...".
// This gives gzp's own message for it instead.
std::string MissingValueReason(const std::string& message, const Spellings& known) {
  const std::string name = message.substr(0, message.find(':'));
  if (known.valued.count(name) != 0) return "option " + name + " needs a value";
  return message;
}

}  // namespace

std::string Nearest(const std::string& word, const std::vector<std::string>& candidates) {
  std::string best;
  size_t bestDistance = 3;
  for (const std::string& c : candidates) {
    // Levenshtein distance, one row at a time.
    std::vector<size_t> row(c.size() + 1);
    for (size_t j = 0; j <= c.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= word.size(); ++i) {
      size_t diagonal = row[0];
      row[0] = i;
      for (size_t j = 1; j <= c.size(); ++j) {
        const size_t above = row[j];
        row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (word[i - 1] != c[j - 1])});
        diagonal = above;
      }
    }
    if (row[c.size()] < bestDistance && row[c.size()] < word.size()) {
      bestDistance = row[c.size()];
      best = c;
    }
  }
  return best;
}

bool ParseCommandLine(CLI::App& app, const std::vector<std::string>& words,
                      std::vector<std::string>& operands,
                      std::vector<std::string>* namesAfterDashes) {
  const Spellings known = SpellingsOf(app);
  // CLI11 only detects the help flag; the caller prints the command's own help text.
  app.set_help_flag("-h,--help");
  app.allow_extras();  // unknown options are reported with the nearest known one
  app.add_option("operands", operands);
  WordsForCli11 terms = InCli11Terms(words, known);
  try {
    app.parse(terms.reversed);
  } catch (const CLI::CallForHelp&) {
    return false;
  } catch (const CLI::ArgumentMismatch& error) {
    throw UsageError(MissingValueReason(error.what(), known));
  } catch (const CLI::ParseError& error) {
    throw UsageError(error.what());
  }
  RefuseUnknownOptions(app, operands, known);
  std::vector<std::string>& names = namesAfterDashes != nullptr ? *namesAfterDashes : operands;
  names.insert(names.end(), terms.afterDashes.begin(), terms.afterDashes.end());
  return true;
}

}  // namespace quarvel::cli
