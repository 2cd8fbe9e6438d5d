#pragma once

#include "Platform/PlatformHandles.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The window icon's ".ico" files: PNG entries through the image library, bitmap entries
// (1, 4, 8, 24 and 32 bits a pixel, with their AND mask) read here. Whatever is wrong with
// a file only costs the icon: nothing is printed and nothing is thrown.
namespace OrvaneEngine::IconFile
{
// size x size pixels, RGBA, rows from the top.
struct Image
{
    int size = 0;
    std::vector<std::uint8_t> rgba;
};

// The entry nearest size x size (of two as near, the larger, then the deeper colours),
// scaled to size x size when it is another size; an entry that does not decode gives way to
// the next. False when none decodes.
bool Decode(std::string_view bytes, int size, Image& image);

// The icon at an engine path, or null. The caller frees it with Free once no window uses it.
IconHandle Load(const std::string& path, int size);
void Free(IconHandle icon);
}
