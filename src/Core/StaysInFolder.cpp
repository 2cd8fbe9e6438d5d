/*
 * Rejects a rooted name at once, then walks its parts between separators of either kind and
 * refuses any that is exactly two dots.
 */
#include "Core/StaysInFolder.h"

namespace OrvaneEngine
{
bool StaysInFolder(const std::string& name)
{
    if (name.empty() || name[0] == '\\' || name[0] == '/' || name.find(':') != std::string::npos)
        return false;
    std::size_t start = 0;
    while (start <= name.size())
    {
        const std::size_t end = name.find_first_of("\\/", start);
        const std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // "a\..\b" fails on its second part; "a..b" is one part and passes.
        if (part == "..")
            return false;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return true;
}
}
