#ifndef VELMORAK_TESTS_TOOLS_COMMAND_H
#define VELMORAK_TESTS_TOOLS_COMMAND_H

// Runs one of the project's programs as a user would, without a shell, and
// collects its exit code and what it wrote.

#include <string>
#include <vector>

struct CommandResult {
    int exitCode = -1;  // -1 when it did not exit normally (a crash)
    std::string out, err;
};

CommandResult runCommand(const std::string& program, const std::vector<std::string>& args);

// All bytes of a file; empty when it cannot be read.
std::string readBytes(const std::string& path);

#endif
