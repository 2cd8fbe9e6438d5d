/*
 * Decodes image files into owned pixels, makes GL textures from them and writes pixels to disk.
 * Decode, Upload and Save take the lock themselves, so a caller must not already hold it.
 */
#include "System/Graphics/SoilImage.h"

#include "Platform/PlatformPath.h"
#include "Platform/SoilLock.h"

#include <SOIL/SOIL.h>

#include <mutex>

namespace OrvaneEngine
{
// The pixels come from the library's allocator, so they go back through its own free and not
// delete[].
void SoilImage::Free::operator()(unsigned char* pixels) const
{
    SOIL_free_image_data(pixels);
}

SoilImage SoilImage::Decode(const std::string& path, std::string& fault)
{
    SoilImage image;
    std::lock_guard<std::mutex> lock(SoilLock());
    image.m_pixels.reset(SOIL_load_image(PlatformPath::ToNativePath(path).c_str(), &image.m_width, &image.m_height,
                                         &image.m_channels, SOIL_LOAD_AUTO));
    // Read under the same lock as the decode, because another thread's call could replace this
    // global text.
    if (!image.m_pixels)
        fault = SOIL_last_result();
    return image;
}

unsigned SoilImage::Upload(unsigned flags) const
{
    if (!m_pixels)
        return 0;
    std::lock_guard<std::mutex> lock(SoilLock());
    return SOIL_create_OGL_texture(m_pixels.get(), m_width, m_height, m_channels, SOIL_CREATE_NEW_ID, flags);
}

bool SoilImage::Save(const std::string& path, int type, int width, int height, int channels,
                     const unsigned char* pixels)
{
    std::lock_guard<std::mutex> lock(SoilLock());
    return SOIL_save_image(PlatformPath::ToNativePath(path).c_str(), type, width, height, channels, pixels) != 0;
}
}
