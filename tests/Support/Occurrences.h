#pragma once

#include <string>

namespace OrvaneTest
{
// How often part stands in text, overlapping ones included.
inline int Occurrences(const std::string& text, const std::string& part)
{
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}
}
