// The help texts and the program-level command line of zadsplash.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/cli_runner.h"
#include "support/temp_dir.h"

namespace {

using zadtest::ProgramResult;
using zadtest::RunCli;

// One command line and the text its output must open with. Only the opening is pinned, so the rest
// of a help text can change without touching the table.
struct HelpCase {
  std::vector<std::string> args;
  const char* begins;
};

TEST(CliHelp, EveryFormOfAskingPrintsTheUsageOnStandardOutput) {
  const HelpCase cases[] = {
      {{"--help"}, "Usage: zadsplash COMMAND"},
      {{"-h"}, "Usage: zadsplash COMMAND"},
      {{"help"}, "Usage: zadsplash COMMAND"},
      {{"convert", "--help"}, "Usage: zadsplash convert IMAGE -o OUTPUT"},
      {{"convert", "-h"}, "Usage: zadsplash convert IMAGE -o OUTPUT"},
      {{"help", "convert"}, "Usage: zadsplash convert IMAGE -o OUTPUT"},
      {{"info", "--help"}, "Usage: zadsplash info IMAGE..."},
      {{"info", "-h"}, "Usage: zadsplash info IMAGE..."},
      {{"help", "info"}, "Usage: zadsplash info IMAGE..."},
      {{"show", "--help"}, "Usage: zadsplash show FILE -o PREVIEW.png"},
      {{"show", "-h"}, "Usage: zadsplash show FILE -o PREVIEW.png"},
      {{"help", "show"}, "Usage: zadsplash show FILE -o PREVIEW.png"},
      // Help wins over everything else on the command line.
      {{"show", "no-such.bin", "--help"}, "Usage: zadsplash show FILE -o PREVIEW.png"},
      {{"convert", "no-such.png", "--type", "gif", "--help"}, "Usage: zadsplash convert IMAGE -o OUTPUT"},
  };
  for (const HelpCase& c : cases) {
    // The label joins the first two arguments, for example "help convert". It reads args[0]
    // without a check, so each row needs at least one argument.
    SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
    const ProgramResult run = RunCli(c.args);
    EXPECT_EQ(run.exitCode, 0);
    // With a start position of 0, rfind can match only at the very beginning, which makes this a
    // "starts with" test. A plain find would also accept a usage line printed after some other
    // output.
    EXPECT_EQ(run.out.rfind(c.begins, 0), 0u) << run.out;
    EXPECT_EQ(run.err, "");
  }
}

TEST(CliHelp, ProgramHelpNamesEveryCommandAndTheExitCodes) {
  const ProgramResult run = RunCli({"--help"});
  for (const char* word : {"convert IMAGE", "show FILE", "info IMAGE", "Exit status: 0 done, 1", "2 a usage error"}) {
    EXPECT_NE(run.out.find(word), std::string::npos) << word;
  }
}

TEST(CliHelp, VersionInEitherFormAndListedInTheHelp) {
  for (const char* form : {"--version", "-V"}) {
    const ProgramResult run = RunCli({form});
    EXPECT_EQ(run.exitCode, 0);
    // regex_match has to cover the whole output, so a suffix after the third number, a second line
    // or a missing newline fails.
    EXPECT_TRUE(std::regex_match(run.out, std::regex("zadsplash [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << run.out;
  }
  const ProgramResult help = RunCli({"--help"});
  EXPECT_NE(help.out.find("-V, --version"), std::string::npos) << help.out;
}

// Collects the distinct long options in a text; repeats collapse in the set. Matching stops at the
// first character that is neither a lower-case letter nor a dash, so "--output=FILE" yields
// "--output", while "-o" yields nothing.
std::set<std::string> LongOptions(const std::string& text) {
  std::set<std::string> found;
  const std::regex option("--[a-z][a-z-]*");
  // The iterator keeps a pointer to the regex, so option has to be a named object that outlives
  // the loop. A default-constructed iterator marks the end.
  for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it) {
    found.insert(it->str());
  }
  return found;
}

std::string SourceFile(const std::string& name) {
  const std::vector<uint8_t> bytes = zadtest::ReadFileBytes(std::string(ZADSPLASH_SOURCE_DIR) + "/" + name);
  return std::string(bytes.begin(), bytes.end());
}

// Every option that a command's help lists is in the manual page (where "-" is written
// "\-") and in the bash completion, so that neither falls behind the program.
TEST(CliHelp, ManualPageAndCompletionKnowEveryOption) {
  std::string manual = SourceFile("docs/zadsplash.1");
  // Erasing the backslash leaves the dash at the same position, and the search resumes there:
  // "\-\-type" becomes "-\-type", then "--type". Without this step the backslashes would separate
  // the dashes and LongOptions would miss the page's options.
  for (size_t at = manual.find("\\-"); at != std::string::npos; at = manual.find("\\-", at)) manual.erase(at, 1);
  const std::string completion = SourceFile("cli/zadsplash.bash");
  const std::set<std::string> inManual = LongOptions(manual);
  const std::set<std::string> inCompletion = LongOptions(completion);
  for (const char* command : {"convert", "show", "info"}) {
    const ProgramResult help = RunCli({command, "--help"});
    const std::set<std::string> options = LongOptions(help.out);
    // An empty set would let the loop below pass without checking a single option.
    ASSERT_FALSE(options.empty()) << command;
    for (const std::string& option : options) {
      SCOPED_TRACE(std::string(command) + " " + option);
      EXPECT_EQ(inManual.count(option), 1u) << "not in the manual page";
      EXPECT_EQ(inCompletion.count(option), 1u) << "not in the bash completion";
    }
  }
}

TEST(CliHelp, WrongCommandsAreUsageErrors) {
  const ProgramResult none = RunCli({});
  EXPECT_EQ(none.exitCode, 2);
  // The same usage text that a request for help prints on standard output with code 0 is expected
  // here on standard error with code 2.
  EXPECT_EQ(none.err.rfind("Usage: zadsplash COMMAND", 0), 0u) << none.err;

  const ProgramResult unknown = RunCli({"draw", "a.bin"});
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_EQ(unknown.err, "zadsplash: unknown command 'draw'\nTry 'zadsplash --help'.\n");

  // Asking for help on an unknown command must give the same message as running it.
  const ProgramResult unknownHelp = RunCli({"help", "draw"});
  EXPECT_EQ(unknownHelp.exitCode, 2);
  EXPECT_EQ(unknownHelp.err, "zadsplash: unknown command 'draw'\nTry 'zadsplash --help'.\n");
}

}  // namespace
