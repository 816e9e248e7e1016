// Command-line parsing shared by the subcommands: options in the forms "-o VALUE",
// "--output VALUE" and "--output=VALUE", operands anywhere, "--" ending the options.
#pragma once

#include <map>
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

}  // namespace zad::cli
