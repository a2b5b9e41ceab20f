#include "cli/Arguments.h"

#include <algorithm>

namespace quarvel::cli {

namespace {

bool LooksLikeOption(const std::string& arg) {
  return arg.size() > 1 && arg[0] == '-';
}

// Splits "--name=value" and "-Xvalue" forms; false when arg names no valued option.
bool SplitGluedValue(const std::string& arg, const KnownOptions& known, std::string& name,
                     std::string& value) {
  if (arg.rfind("--", 0) == 0) {
    const size_t eq = arg.find('=');
    if (eq == std::string::npos || known.valued.count(arg.substr(0, eq)) == 0) return false;
    name = arg.substr(0, eq);
    value = arg.substr(eq + 1);
    return true;
  }
  if (arg.size() > 2 && known.valued.count(arg.substr(0, 2)) != 0) {
    name = arg.substr(0, 2);
    value = arg.substr(2);
    return true;
  }
  return false;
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
  Arguments parsed;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (parsed.dashes) {
      (known.dashesStartNames ? parsed.afterDashes : parsed.operands).push_back(arg);
    } else if (arg == "--") {
      parsed.dashes = true;
    } else if (arg == "--help" || arg == "-h") {
      parsed.help = true;
    } else if (known.flags.count(arg) != 0) {
      parsed.flags.insert(arg);
    } else if (known.valued.count(arg) != 0) {
      if (i + 1 == args.size()) throw UsageError("option " + arg + " needs a value");
      parsed.values[arg] = args[++i];
    } else if (std::string name, value; SplitGluedValue(arg, known, name, value)) {
      parsed.values[name] = value;
    } else if (LooksLikeOption(arg)) {
      throw UsageError(UnknownOption(arg, known));
    } else {
      parsed.operands.push_back(arg);
    }
  }
  return parsed;
}

}  // namespace quarvel::cli
