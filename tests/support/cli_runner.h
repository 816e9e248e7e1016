// Runs the built zadsplash program, for the tests of the command line. The test
// program's build defines ZADSPLASH_CLI as the program's path (tests/cli.cmake).
#pragma once

#include <string>
#include <vector>

#include "support/run_program.h"

namespace zadtest {

// settings ("NAME=value") are added to the program's environment; standard input reads
// the file input (empty: /dev/null).
inline ProgramResult RunCli(const std::vector<std::string>& args, const std::vector<std::string>& settings = {},
                            const std::string& input = "") {
#ifdef ZADSPLASH_CLI
  return RunProgram(ZADSPLASH_CLI, args, settings, input);
#else
  (void)args;
  (void)settings;
  (void)input;
  return ProgramResult{-1, "", "the command-line program is not part of this build"};
#endif
}

}  // namespace zadtest
