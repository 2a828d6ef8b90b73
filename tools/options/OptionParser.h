#ifndef VELMORAK_TOOLS_OPTIONS_OPTIONPARSER_H
#define VELMORAK_TOOLS_OPTIONS_OPTIONPARSER_H

// The command line of every model tool, read by getopt_long with the usual
// conventions:
//  - short options may be grouped and take their value attached or as the
//    next argument: "-lq", "-ofile", "-o file";
//  - long options take it as "--opt=value" or "--opt value", and may be
//    shortened to any prefix that names one option: "--out" for "--output";
//  - options and operands mix in any order; "--" ends the options, and "-"
//    alone is an operand;
//  - every tool has --help (-h) and --version (-V), which stop the reading
//    where they stand and write to standard output;
//  - a usage error is one line naming the option, then "Try 'PROGRAM
//    --help' for more information."; the tools then exit with status 2.

#include <string>
#include <vector>

namespace rvoptions {

// One option of a tool, as its table lists it.
struct Option {
    const char* name;   // long name, without "--"
    char letter;        // short form, or 0 for none
    const char* value;  // the value's name in --help ("FILE"), or nullptr: takes no value
    const char* help;   // its --help text; each '\n' starts an indented continuation line
};

// An option found on the command line.
struct Given {
    std::string name;   // its long name, whichever form was used
    std::string value;  // "" for an option that takes none
};

class OptionParser {
public:
    enum class Outcome { Run, Help, Version, UsageError };

    // synopsis follows "Usage: PROGRAM " in --help; about and epilogue are
    // printed above and below the options. --help and --version are added
    // to the table.
    OptionParser(std::string program, std::string synopsis, std::string about, std::vector<Option> options,
                 std::string epilogue);

    // Reads args (without the program name): the options in the order given
    // and the operands. On UsageError, error is one line saying what was
    // wrong.
    Outcome parse(const std::vector<std::string>& args, std::vector<Given>& given,
                  std::vector<std::string>& operands, std::string& error) const;

    // parse() over main's arguments, answered the way every tool answers:
    // --help and --version on standard output, a usage error's two lines on
    // standard error. True when the tool is to run; otherwise status is its
    // exit status (0, or 2 for a usage error).
    bool readArgs(int argc, char** argv, std::vector<Given>& given, std::vector<std::string>& operands,
                  int& status) const;

    std::string helpText() const;
    // "PROGRAM VERSION\n".
    std::string versionText() const;
    // The two lines of a usage error: "PROGRAM: error" and where help is.
    std::string usageErrorText(const std::string& error) const;

    // The value checks the tools share: a finite decimal number; a whole
    // decimal number within [low, high]. Both refuse empty text and trailing
    // characters.
    static bool toNumber(const std::string& text, double& value);
    static bool toInteger(const std::string& text, long low, long high, long& value);

private:
    std::string _program, _synopsis, _about, _epilogue;
    std::vector<Option> _options;
};

}  // namespace rvoptions

#endif
