/*
 * Redirects a stream into a string buffer and restores the saved buffer on destruction, so nested
 * captures of one stream must end in reverse order.
 */
#include "tests/support/CoutCapture.h"

#include <iostream>

// This needs _buffer declared before _previous, so that it exists when the swap uses it.
CoutCapture::CoutCapture(std::ostream& stream) : _stream(stream), _previous(stream.rdbuf(_buffer.rdbuf())) {}

CoutCapture::~CoutCapture() {
    _stream.rdbuf(_previous);
}

std::vector<std::string> CoutCapture::lines() const {
    std::vector<std::string> out;
    std::istringstream in(_buffer.str());
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}
