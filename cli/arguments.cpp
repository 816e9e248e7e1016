/*
 * Turns a command's argument strings into operands and options keyed by long name, in one pass
 * from left to right. The option table steers the pass: its entry for an option decides whether
 * the next argument is a value or a new item. ReadCommandLine looks for help only after the whole
 * line has parsed, so an unknown option beside --help still ends in the usage error. After a
 * failure parsed keeps what was gathered up to that point.
 */
#include "cli/arguments.h"

#include <cstdio>

#include "cli/report.h"

namespace zad::cli {
namespace {

const OptionDefinition* FindLong(const std::vector<OptionDefinition>& known, const std::string& name) {
  for (const OptionDefinition& option : known) {
    if (name == option.longName) return &option;
  }
  return nullptr;
}

const OptionDefinition* FindShort(const std::vector<OptionDefinition>& known, char name) {
  for (const OptionDefinition& option : known) {
    if (option.shortName != 0 && option.shortName == name) return &option;
  }
  return nullptr;
}

}  // namespace

bool ParseArguments(const std::vector<std::string>& args, const std::vector<OptionDefinition>& known,
                    ParsedArguments& parsed, std::string& error) {
  parsed = ParsedArguments{};
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" is shorter than two characters, so it is an operand and can name a standard
    // stream.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      parsed.operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    const OptionDefinition* option = nullptr;
    std::string value;
    bool valueAttached = false;
    if (arg[1] == '-') {
      const size_t equals = arg.find('=');
      // Only the first "=" splits: "--output=a=b" finds it at 8, looks up the 6 characters
      // "output" and keeps "a=b" as the value.
      option = FindLong(known, arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2));
      if (equals != std::string::npos) {
        value = arg.substr(equals + 1);
        valueAttached = true;
      }
    } else if (arg.size() == 2) {
      option = FindShort(known, arg[1]);
    }
    if (option == nullptr) {
      error = "unknown option '" + arg + "'";
      return false;
    }
    const std::string shown = std::string("--") + option->longName;
    if (!option->takesValue && valueAttached) {
      error = "option '" + shown + "' takes no value";
      return false;
    }
    if (option->takesValue && !valueAttached) {
      if (i + 1 >= args.size()) {
        error = "option '" + arg + "' needs a value";
        return false;
      }
      // The next argument is taken whatever it looks like, so "-o --help" stores "--help" as the
      // value; advancing i keeps the loop from parsing it again.
      value = args[++i];
    }
    // Keyed by long name, so "-o a --output b" counts as a repeat; emplace keeps the first value.
    if (!parsed.options.emplace(option->longName, value).second) {
      error = "option '" + shown + "' given twice";
      return false;
    }
  }
  return true;
}

std::optional<int> ReadCommandLine(const std::string& command, const std::vector<std::string>& args,
                                   const std::vector<OptionDefinition>& options, const char* help,
                                   ParsedArguments& parsed) {
  std::string error;
  if (!ParseArguments(args, options, parsed, error)) return UsageError(command, error);
  if (!parsed.Has("help")) return std::nullopt;
  std::fputs(help, stdout);
  return ExitDone;
}

}  // namespace zad::cli
