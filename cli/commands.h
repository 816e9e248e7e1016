// The subcommands; each takes the arguments after its name and returns the exit code.
#pragma once

#include <string>
#include <vector>

namespace zad::cli {

int RunConvert(const std::vector<std::string>& args);
int RunShow(const std::vector<std::string>& args);
int RunInfo(const std::vector<std::string>& args);
int RunPalette(const std::vector<std::string>& args);

}  // namespace zad::cli
