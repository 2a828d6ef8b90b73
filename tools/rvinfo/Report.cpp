/*
 * Collects findings in the order they arrive; problems are also grouped by kind, so that
 * problemLines() can list a few of each and count the rest.
 */
#include "tools/rvinfo/Report.h"

void Report::figure(const std::string& name, const std::string& value) { _figures.emplace_back(name, value); }

void Report::note(const std::string& text) { _notes.push_back(text); }

void Report::warning(const std::string& text) { _warnings.push_back(text); }

void Report::problem(const std::string& kind, const std::string& text) {
    // The old count of 0 marks a new kind, which fixes its place in the output.
    if (_counts[kind]++ == 0) _kinds.push_back(kind);
    if (_kept[kind].size() < kKeptPerKind) _kept[kind].push_back(text);
    ++_problemCount;
}

std::size_t Report::count(const std::string& kind) const {
    auto it = _counts.find(kind);
    return it == _counts.end() ? 0 : it->second;
}

std::vector<std::string> Report::problemLines() const {
    std::vector<std::string> lines;
    for (const std::string& kind : _kinds) {
        for (const std::string& t : _kept.at(kind)) lines.push_back(kind + ": " + t);
        // Seven problems of one kind give five lines and "... and 2 more".
        const std::size_t more = _counts.at(kind) - _kept.at(kind).size();
        if (more > 0) lines.push_back(kind + ": ... and " + std::to_string(more) + " more");
    }
    return lines;
}
