// Runs a program as a user would from a shell, without the shell: arguments passed as
// they are, standard output and standard error collected, the exit code returned.
#pragma once

#include <string>
#include <vector>

namespace zadtest {

struct ProgramResult {
  int exitCode = -1;  // -1 when the program could not be started or did not exit normally
  std::string out;
  std::string err;
};

// settings ("NAME=value") are added to the environment the program inherits, replacing
// those of the same names. Standard input reads from the file input (empty: /dev/null).
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& settings = {}, const std::string& input = "");

}  // namespace zadtest
