/*
 * Takes the second part of FileDialog's split as the name.
 */
#include "System/Graphics/Resource.h"

#include "Core/FileDialog.h"

namespace OrvaneEngine
{
std::string Resource::FileName(const std::string& path)
{
    return FileDialog::SplitFile(path).second;
}
}
