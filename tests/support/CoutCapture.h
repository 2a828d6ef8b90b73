#ifndef VELMORAK_TESTS_COUTCAPTURE_H
#define VELMORAK_TESTS_COUTCAPTURE_H

#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include <iostream>

// Collects what is written to std::cout (or another stream, such as
// std::cerr) while it lives (the game and the model library report there);
// the stream writes where it did before at the end.
class CoutCapture {
public:
    explicit CoutCapture(std::ostream& stream = std::cout);
    ~CoutCapture();
    CoutCapture(const CoutCapture&) = delete;
    CoutCapture& operator=(const CoutCapture&) = delete;

    std::string text() const { return _buffer.str(); }
    // The text's lines, without their line ends.
    std::vector<std::string> lines() const;
    // Forgets what was collected so far.
    void clear() { _buffer.str(""); }

private:
    std::ostream& _stream;
    std::ostringstream _buffer;
    std::streambuf* _previous;
};

#endif
