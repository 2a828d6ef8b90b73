#ifndef VELMORAK_TESTS_RVCONVERT_TOOLRUN_H
#define VELMORAK_TESTS_RVCONVERT_TOOLRUN_H

// Runs the rvconvert program as a user would and collects what it says.
// The tests work in a ScratchDir each (included here).

#include <string>
#include <vector>

#include "tests/support/ScratchDir.h"

struct ToolResult {
    int exitCode = -1;     // -1 when the program did not exit normally
    bool crashed = false;  // ended by a signal
    std::string out, err;
};

// Runs a program with the given arguments in the given working folder.
ToolResult runProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::string& workDir = ".");
// Runs rvconvert likewise.
ToolResult runConverter(const std::vector<std::string>& args, const std::string& workDir = ".");

// Lines of a text, without their line ends.
std::vector<std::string> linesOf(const std::string& text);

bool fileExists(const std::string& path);
std::string readText(const std::string& path);
void writeText(const std::string& path, const std::string& text);
// The bytes of a small image of one colour that decodes: PNG, or TGA.
std::string pngImage(unsigned char r, unsigned char g, unsigned char b);
std::string tgaImage(unsigned char r, unsigned char g, unsigned char b);

#endif
