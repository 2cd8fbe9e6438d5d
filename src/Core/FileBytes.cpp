#include "Core/FileBytes.h"

#include "Platform/PlatformFile.h"
#include "Platform/PlatformPath.h"

#include <fstream>

namespace OrvaneEngine
{
bool ReadFileBytes(const std::string& path, std::string& bytes)
{
    // A folder opens as a stream whose end lies at the largest offset there is.
    if (!PlatformFile::IsFile(path))
        return false;
    std::ifstream file(PlatformPath::ToNativePath(path), std::ios::binary | std::ios::ate);
    if (!file.is_open())
        return false;
    const std::streamoff size = file.tellg();
    if (size < 0)
        return false;
    bytes.resize(static_cast<std::size_t>(size));
    file.seekg(0);
    return file.read(bytes.data(), size).gcount() == size;
}
}
