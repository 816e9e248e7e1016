// Command-line parsing shared by the subcommands: options in the forms "-o VALUE",
// "--output VALUE" and "--output=VALUE", operands anywhere, "--" ending the options.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zad::cli {

struct OptionDefinition {
  const char* longName;  // without the dashes
  char shortName;        // 0 when the option has no short form
  bool takesValue;
};

struct ParsedArguments {
  std::vector<std::string> operands;
  std::map<std::string, std::string> options;  // by long name; "" for options without value

  bool Has(const std::string& name) const { return options.count(name) != 0; }
  const std::string& Value(const std::string& name) const { return options.at(name); }
};

// False with the reason for an unknown option, a missing value or a repeated option.
bool ParseArguments(const std::vector<std::string>& args, const std::vector<OptionDefinition>& known,
                    ParsedArguments& parsed, std::string& error);

// The start that every command shares: args parsed against the command's options (which
// hold "help"), a usage error for what does not parse, and --help answered with the
// command's help text on standard output. The exit code when the command stops there.
std::optional<int> ReadCommandLine(const std::string& command, const std::vector<std::string>& args,
                                   const std::vector<OptionDefinition>& options, const char* help,
                                   ParsedArguments& parsed);

}  // namespace zad::cli
