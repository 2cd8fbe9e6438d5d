#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace OrvaneTest
{
// What the tests' logs collect and compare: one line per thing seen, in order.
using Lines = std::vector<std::string>;

// The text's lines without their ends; a last line without an end counts too.
inline Lines SplitLines(const std::string& text)
{
    Lines lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}
}
