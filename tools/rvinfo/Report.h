#ifndef VELMORAK_RVINFO_REPORT_H
#define VELMORAK_RVINFO_REPORT_H

// What an inspection found in one file: figures (facts worth printing),
// notes (unusual but harmless), warnings (what the game reads correctly but
// may not play well) and problems (what the game's readers would silently
// work around or get wrong). Repeats of one kind of problem are counted,
// and only the first few are kept word for word.

#include <map>
#include <string>
#include <vector>

class Report {
public:
    void figure(const std::string& name, const std::string& value);
    void note(const std::string& text);
    void warning(const std::string& text);
    // kind groups repeats ("face index out of range"); text is one instance.
    void problem(const std::string& kind, const std::string& text);

    bool clean() const { return _problemCount == 0; }
    std::size_t problemCount() const { return _problemCount; }
    // How many problems of one kind were found.
    std::size_t count(const std::string& kind) const;

    const std::vector<std::pair<std::string, std::string>>& figures() const { return _figures; }
    const std::vector<std::string>& notes() const { return _notes; }
    const std::vector<std::string>& warnings() const { return _warnings; }
    // The problem lines: the first few of each kind, then "... and N more".
    std::vector<std::string> problemLines() const;

private:
    static constexpr std::size_t kKeptPerKind = 5;
    std::vector<std::pair<std::string, std::string>> _figures;
    std::vector<std::string> _notes;
    std::vector<std::string> _warnings;
    std::vector<std::string> _kinds;  // in order of first appearance
    std::map<std::string, std::vector<std::string>> _kept;
    std::map<std::string, std::size_t> _counts;
    std::size_t _problemCount = 0;
};

#endif
