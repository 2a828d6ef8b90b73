#include "tests/support/CoutCapture.h"

#include <iostream>

CoutCapture::CoutCapture() : _previous(std::cout.rdbuf(_buffer.rdbuf())) {}

CoutCapture::~CoutCapture() {
    std::cout.rdbuf(_previous);
}

std::vector<std::string> CoutCapture::lines() const {
    std::vector<std::string> out;
    std::istringstream in(_buffer.str());
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}
