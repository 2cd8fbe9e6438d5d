#pragma once

#include <memory>
#include <string>

namespace OrvaneEngine
{
// Pixels decoded by the image library, ready for its upload. The library keeps global
// state, so every call into it is serialised here; decoding may run on a worker, uploads
// and saving need the GL context.
class SoilImage
{
public:
    // Empty when the file cannot be decoded; `fault` then tells why.
    static SoilImage Decode(const std::string& path, std::string& fault);
    bool Empty() const { return !m_pixels; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }

    // A new GL texture with the library's flags, or 0.
    unsigned Upload(unsigned flags) const;
    // `channels` bytes a pixel, rows from the top; the type is the library's save type.
    static bool Save(const std::string& path, int type, int width, int height, int channels,
                     const unsigned char* pixels);

private:
    struct Free
    {
        void operator()(unsigned char* pixels) const;
    };
    std::unique_ptr<unsigned char, Free> m_pixels;
    int m_width = 0;
    int m_height = 0;
    int m_channels = 0;
};
}
