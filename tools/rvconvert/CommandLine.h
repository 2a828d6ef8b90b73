#ifndef VELMORAK_TOOLS_RVCONVERT_COMMANDLINE_H
#define VELMORAK_TOOLS_RVCONVERT_COMMANDLINE_H

// Parsing of rvconvert's command line, with the conventions of all the
// model tools (OptionParser.h): short and long forms, "--opt=value" or
// "--opt value", "--" ends options.

#include <string>
#include <vector>

#include "tools/rvconvert/ConvertOptions.h"

namespace rvconvert {

class CommandLine {
public:
    enum class Action { Convert, Help, Version, UsageError };

    // Reads the arguments (without the program name) into options. On a
    // usage error, error holds one line saying what was wrong.
    static Action parse(const std::vector<std::string>& args, ConvertOptions& options,
                        std::string& error);

    // The --help text.
    static std::string helpText();
    // The --version line.
    static std::string versionText();
    // A usage error's two lines: the error and where help is.
    static std::string usageErrorText(const std::string& error);

    // "+Y" -> Axis::PosY and so on; false for anything else.
    static bool parseAxis(const std::string& text, Axis& axis);
    // Whether a name can be used in an output file name: letters, digits, '_', '-', '.'.
    static bool isFileSafeName(const std::string& name);
};

}  // namespace rvconvert

#endif
