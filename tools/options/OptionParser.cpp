/*
 * Builds the two tables getopt_long needs, a letter string and an array of long options, runs it
 * over a copy of the arguments and hands back what it found by long name. An option's position in
 * _options ties these together: it gives the code getopt_long returns and leads from that code
 * back to the name. readArgs() wraps parse() and prints the answer itself. getopt keeps its state
 * in global variables, so two parses must not run at once.
 */
#include "tools/options/OptionParser.h"

#include <getopt.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <utility>

namespace rvoptions {

namespace {

// Above every char value, so a letter, '?' or ':' is never taken for a long option's code.
constexpr int kLongBase = 256;  // getopt's code of the long option i is kLongBase + i

std::string longForm(const Option& o) { return std::string("--") + o.name; }

// How the user wrote an option: its long form unless it came as a letter.
std::string spelling(const std::vector<Option>& options, int code) {
    if (code >= kLongBase && code - kLongBase < static_cast<int>(options.size()))
        return longForm(options[code - kLongBase]);
    return std::string("-") + static_cast<char>(code);
}

}  // namespace

OptionParser::OptionParser(std::string program, std::string synopsis, std::string about, std::vector<Option> options,
                           std::string epilogue)
    : _program(std::move(program)),
      _synopsis(std::move(synopsis)),
      _about(std::move(about)),
      _epilogue(std::move(epilogue)),
      _options(std::move(options)) {
    // Added last, so the caller's rows keep their positions and these two close the help text.
    // parse() knows them by name.
    _options.push_back({"help", 'h', nullptr, "show this help and exit"});
    _options.push_back({"version", 'V', nullptr, "show the version and exit"});
}

// given and operands are added to, not cleared. On an outcome other than Run, given may hold the
// options read before the stop, and operands is left as it came.
OptionParser::Outcome OptionParser::parse(const std::vector<std::string>& args, std::vector<Given>& given,
                                          std::vector<std::string>& operands, std::string& error) const {
    // getopt_long reorders its argv, so it works on a copy.
    std::vector<std::string> words{_program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers go into the strings of words, so words must not grow or change from here on.
    for (std::string& w : words) argv.push_back(&w[0]);
    argv.push_back(nullptr);

    std::vector<option> table;
    std::string letters = ":";  // ':' first: a missing value is told apart from an unknown option
    for (std::size_t i = 0; i < _options.size(); ++i) {
        const Option& o = _options[i];
        table.push_back({o.name, o.value ? required_argument : no_argument, nullptr,
                         kLongBase + static_cast<int>(i)});
        // A ':' after a letter means that it takes a value: rvconvert's table gives ":o:lc:hV".
        if (o.letter) letters += std::string(1, o.letter) + (o.value ? ":" : "");
    }
    table.push_back({nullptr, 0, nullptr, 0});

    optind = 0;  // 0, not 1: glibc then starts afresh, as for a new program
    opterr = 0;  // the messages are this program's own
    const int argc = static_cast<int>(words.size());
    for (;;) {
        const int code = getopt_long(argc, argv.data(), letters.c_str(), table.data(), nullptr);
        if (code == -1) break;
        if (code == '?' || code == ':') {
            // The word that failed: the last one read, for a long option.
            const std::string word = optind > 0 && optind <= argc ? argv[optind - 1] : "";
            if (code == ':') {
                error = "option '" + spelling(_options, optopt) + "' needs a value";
            } else if (optopt >= kLongBase) {
                // A long option's code with '?' means that the option is known but came with a
                // value, as in "--list=x".
                error = "option '" + spelling(_options, optopt) + "' takes no value";
            } else if (optopt != 0) {
                error = "unknown option '-" + std::string(1, static_cast<char>(optopt)) + "'";
            } else {
                // getopt leaves optopt at 0 when a long name fits no option or several, so the
                // name is cut from the word, without "=value", and compared with the table again.
                const std::string name = word.substr(0, word.find('='));
                std::string matches;
                for (const Option& o : _options)
                    if (longForm(o).compare(0, name.size(), name) == 0) matches += " '" + longForm(o) + "'";
                // matches begins with a space, so a second one means two names or more: "--cl"
                // gives " '--clip' '--clips-from'". A bare "--", left from a word like "--=x",
                // would match every option and counts as unknown.
                if (name.size() > 2 && matches.find(' ', 1) != std::string::npos)
                    error = "option '" + name + "' is ambiguous; it could be" + matches;
                else
                    error = "unknown option '" + name + "'";
            }
            return Outcome::UsageError;
        }
        std::size_t index = 0;
        if (code >= kLongBase) {
            index = static_cast<std::size_t>(code - kLongBase);
        } else {
            while (index < _options.size() && _options[index].letter != code) ++index;
        }
        if (index >= _options.size()) {  // cannot happen: getopt returns only the codes it was given
            error = "unknown option '" + spelling(_options, code) + "'";
            return Outcome::UsageError;
        }
        const std::string name = _options[index].name;
        // Ends the reading at once: a mistake before --help is still reported, one after it is not
        // looked at.
        if (name == "help") return Outcome::Help;
        if (name == "version") return Outcome::Version;
        given.push_back({name, _options[index].value && optarg ? optarg : ""});
    }
    // getopt_long has moved the operands behind the options by now, and optind is the index of the
    // first.
    for (int i = optind; i < argc; ++i) operands.push_back(argv[i]);
    return Outcome::Run;
}

std::string OptionParser::helpText() const {
    std::vector<std::string> left;
    std::size_t width = 0;
    // The widest left part must be known before a row can be padded. In rvconvert's table it is
    // "--clips-from FILE" with its indent, 23 characters, so the help texts start after 25.
    for (const Option& o : _options) {
        std::string l = o.letter ? std::string("  -") + o.letter + ", " : std::string(6, ' ');
        l += longForm(o);
        if (o.value) l += std::string(" ") + o.value;
        width = std::max(width, l.size());
        left.push_back(l);
    }
    const std::size_t column = width + 2;
    std::string text = "Usage: " + _program + " " + _synopsis + "\n" + _about;
    if (!_about.empty() && _about.back() != '\n') text += "\n";
    text += "\n";
    for (std::size_t i = 0; i < _options.size(); ++i) {
        text += left[i] + std::string(column - left[i].size(), ' ');
        for (const char* c = _options[i].help; *c; ++c) {
            text += *c;
            if (*c == '\n') text += std::string(column, ' ');
        }
        text += "\n";
    }
    if (!_epilogue.empty()) text += "\n" + _epilogue;
    if (!text.empty() && text.back() != '\n') text += "\n";
    return text;
}

std::string OptionParser::versionText() const { return _program + " " + VELMORAK_TOOLS_VERSION + "\n"; }

bool OptionParser::readArgs(int argc, char** argv, std::vector<Given>& given, std::vector<std::string>& operands,
                            int& status) const {
    std::string error;
    switch (parse(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc), given, operands, error)) {
        case Outcome::Help:
            std::cout << helpText();
            status = 0;
            return false;
        case Outcome::Version:
            std::cout << versionText();
            status = 0;
            return false;
        case Outcome::UsageError:
            std::cerr << usageErrorText(error);
            status = 2;
            return false;
        case Outcome::Run:
            break;
    }
    return true;
}

std::string OptionParser::usageErrorText(const std::string& error) const {
    return _program + ": " + error + "\nTry '" + _program + " --help' for more information.\n";
}

bool OptionParser::toNumber(const std::string& text, double& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    // isfinite refuses "inf" and "nan", which strtod reads without an error, and *end refuses
    // "1.5x". value is written only on success.
    if (errno != 0 || !end || *end != '\0' || !std::isfinite(v)) return false;
    value = v;
    return true;
}

bool OptionParser::toInteger(const std::string& text, long low, long high, long& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    // Outside the range of long, strtol returns the nearest limit, which may lie within [low,
    // high]; only errno tells the two apart.
    if (errno != 0 || !end || *end != '\0' || v < low || v > high) return false;
    value = v;
    return true;
}

}  // namespace rvoptions
