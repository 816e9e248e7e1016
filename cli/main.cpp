// zadsplash: the command-line host of the splash converter library. Converts images
// through the library's exports, draws converted files back as PNG, reports what an
// image's header states, and writes the system palette for painting programs.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/help_text.h"
#include "cli/report.h"
#include "cli/standard_streams.h"
#include "zadsplash.h"

namespace {

struct CommandEntry {
  const char* name;
  int (*run)(const std::vector<std::string>& args);
  const char* help;
};

constexpr CommandEntry Commands[] = {
    {"convert", zad::cli::RunConvert, zad::cli::ConvertHelp},
    {"show", zad::cli::RunShow, zad::cli::ShowHelp},
    {"info", zad::cli::RunInfo, zad::cli::InfoHelp},
    {"palette", zad::cli::RunPalette, zad::cli::PaletteHelp},
};

// The match is exact, letter case included; null when no row has the name, which main turns into a
// usage error.
const CommandEntry* FindCommand(const std::string& name) {
  for (const CommandEntry& command : Commands) {
    if (name == command.name) return &command;
  }
  return nullptr;
}

int Run(int argc, char** argv) {
  using namespace zad::cli;
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (args.empty()) {
    std::fputs(ProgramHelp, stderr);
    return ExitUsage;
  }
  const std::string& first = args[0];
  if (first == "--help" || first == "-h" || first == "help") {
    if (first == "help" && args.size() > 1) {
      const CommandEntry* command = FindCommand(args[1]);
      if (command == nullptr) return UsageError("", "unknown command '" + args[1] + "'");
      std::fputs(command->help, stdout);
    } else {
      std::fputs(ProgramHelp, stdout);
    }
    return ExitDone;
  }
  if (first == "--version" || first == "-V") {
    std::printf("zadsplash %s\n", ZADSPLASH_VERSION);
    return ExitDone;
  }
  const CommandEntry* command = FindCommand(first);
  if (command == nullptr) return UsageError("", "unknown command '" + first + "'");
  return command->run(std::vector<std::string>(args.begin() + 1, args.end()));
}

}  // namespace

int main(int argc, char** argv) {
  zad::cli::UseStandardStreamsAsBytes();
  // The commands tell running out of memory with the file it was for; this is for what
  // remains (the arguments themselves, the messages), so that none ends in an abort.
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("zadsplash: not enough memory\n", stderr);
    return zad::cli::ExitFailed;
  }
}
