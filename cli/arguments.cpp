#include "cli/arguments.h"

namespace zad::cli {
namespace {

const OptionSpec* FindLong(const std::vector<OptionSpec>& specs, const std::string& name) {
  for (const OptionSpec& spec : specs) {
    if (name == spec.longName) return &spec;
  }
  return nullptr;
}

const OptionSpec* FindShort(const std::vector<OptionSpec>& specs, char name) {
  for (const OptionSpec& spec : specs) {
    if (spec.shortName != 0 && spec.shortName == name) return &spec;
  }
  return nullptr;
}

}  // namespace

bool ParseArguments(const std::vector<std::string>& args, const std::vector<OptionSpec>& specs,
                    ParsedArguments& parsed, std::string& error) {
  parsed = ParsedArguments{};
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      parsed.operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    const OptionSpec* spec = nullptr;
    std::string value;
    bool valueAttached = false;
    if (arg[1] == '-') {
      const size_t equals = arg.find('=');
      spec = FindLong(specs, arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2));
      if (equals != std::string::npos) {
        value = arg.substr(equals + 1);
        valueAttached = true;
      }
    } else if (arg.size() == 2) {
      spec = FindShort(specs, arg[1]);
    }
    if (spec == nullptr) {
      error = "unknown option '" + arg + "'";
      return false;
    }
    const std::string shown = std::string("--") + spec->longName;
    if (!spec->takesValue && valueAttached) {
      error = "option '" + shown + "' takes no value";
      return false;
    }
    if (spec->takesValue && !valueAttached) {
      if (i + 1 >= args.size()) {
        error = "option '" + arg + "' needs a value";
        return false;
      }
      value = args[++i];
    }
    if (!parsed.options.emplace(spec->longName, value).second) {
      error = "option '" + shown + "' given twice";
      return false;
    }
  }
  return true;
}

}  // namespace zad::cli
