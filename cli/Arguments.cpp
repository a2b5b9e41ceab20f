#include "cli/Arguments.h"

#include <CLI/CLI.hpp>
#include <algorithm>

namespace quarvel::cli {

std::string UnknownOption(const std::string& arg, const KnownOptions& known);

namespace {

bool LooksLikeOption(const std::string& arg) {
  return arg.size() > 1 && arg[0] == '-';
}

// CLI11 does not treat "--" as gzp does: after it come names of entries, never options. So the
// command line is cut at the first "--", and only the part before it goes to CLI11.
struct SplitAtDashes {
  std::vector<std::string> before;
  std::vector<std::string> after;
  bool dashes = false;
};

SplitAtDashes SplitFirstDashes(const std::vector<std::string>& args) {
  SplitAtDashes split;
  const auto dashes = std::find(args.begin(), args.end(), "--");
  split.before.assign(args.begin(), dashes);
  split.dashes = dashes != args.end();
  if (split.dashes) split.after.assign(dashes + 1, args.end());
  return split;
}

// CLI11 reads two forms differently from gzp. It takes "--flag=value" as a flag set to a value,
// where gzp refuses it as an unknown option. And for "--name=" with nothing after the "=", it takes
// the value from the next word, where gzp takes the empty text.
std::vector<std::string> KeepGzpForms(const std::vector<std::string>& before,
                                      const KnownOptions& known) {
  std::vector<std::string> kept;
  for (const std::string& arg : before) {
    const size_t eq = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string::npos;
    const std::string name = eq == std::string::npos ? "" : arg.substr(0, eq);
    if (known.flags.count(name) != 0 || name == "--help")
      throw UsageError(UnknownOption(arg, known));
    if (known.valued.count(name) != 0 && eq + 1 == arg.size()) {
      kept.insert(kept.end(), {name, ""});
    } else {
      kept.push_back(arg);
    }
  }
  return kept;
}

// The options for CLI11 to parse. Each spelling is an option of its own, because the
// commands need to know which spelling was given.
struct CommandParser {
  CLI::App app;
  std::map<std::string, CLI::Option*> flags;
  std::map<std::string, CLI::Option*> valued;
  std::vector<std::string> operands;

  explicit CommandParser(const KnownOptions& known) {
    // CLI11 only detects the help flag; the caller prints the command's own help text.
    app.set_help_flag("-h,--help");
    app.allow_extras();  // unknown options are reported with the nearest known one
    for (const std::string& name : known.flags) flags[name] = app.add_flag(name);
    for (const std::string& name : known.valued) {
      valued[name] = app.add_option(name)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    }
    app.add_option("operands", operands);
  }
};

// CLI11 reports an option that comes last without its value as "NAME: 1 required ...".
// This gives gzp's own message for it instead.
std::string MissingValueReason(const std::string& message, const KnownOptions& known) {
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

// "unknown option X", with the nearest known option when there is one.
std::string UnknownOption(const std::string& arg, const KnownOptions& known) {
  std::vector<std::string> options(known.flags.begin(), known.flags.end());
  options.insert(options.end(), known.valued.begin(), known.valued.end());
  options.push_back("--help");
  const std::string name = arg.substr(0, arg.find('='));
  const std::string nearest = Nearest(name, options);
  return "unknown option " + arg + (nearest.empty() ? "" : "; did you mean " + nearest + "?");
}

std::string Arguments::Value(const std::string& option, const std::string& fallback) const {
  const auto it = values.find(option);
  return it == values.end() ? fallback : it->second;
}

Arguments ParseArguments(const std::vector<std::string>& args, const KnownOptions& known) {
  const SplitAtDashes split = SplitFirstDashes(args);
  CommandParser parser(known);
  const std::vector<std::string> before = KeepGzpForms(split.before, known);
  std::vector<std::string> reversed(before.rbegin(), before.rend());
  try {
    parser.app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    Arguments help;
    help.help = true;
    return help;
  } catch (const CLI::ArgumentMismatch& error) {
    throw UsageError(MissingValueReason(error.what(), known));
  } catch (const CLI::ParseError& error) {
    throw UsageError(error.what());
  }
  const std::vector<std::string> unknown = parser.app.remaining();
  if (!unknown.empty()) throw UsageError(UnknownOption(unknown.front(), known));
  Arguments parsed;
  for (const auto& [name, option] : parser.flags) {
    if (option->count() != 0) parsed.flags.insert(name);
  }
  for (const auto& [name, option] : parser.valued) {
    if (option->count() != 0) parsed.values[name] = option->results().back();
  }
  // CLI11 takes a word such as "-3" for an operand; gzp refuses it as an unknown option.
  for (const std::string& operand : parser.operands) {
    if (LooksLikeOption(operand)) throw UsageError(UnknownOption(operand, known));
  }
  parsed.operands = parser.operands;
  parsed.dashes = split.dashes;
  std::vector<std::string>& rest = known.dashesStartNames ? parsed.afterDashes : parsed.operands;
  rest.insert(rest.end(), split.after.begin(), split.after.end());
  return parsed;
}

}  // namespace quarvel::cli
