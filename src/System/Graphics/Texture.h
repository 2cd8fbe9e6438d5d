#pragma once

#include "System/Graphics/Resource.h"

#include <memory>
#include <string>

namespace OrvaneEngine
{
// A 2D image on the GPU. The extension picks the decoder: "png" the image library without
// mipmaps, "dds" the engine's own reader with the file's levels, anything else the image
// library with mipmaps and DXT compression. Load (a worker) reads and decodes the file;
// PostLoad (the main thread) uploads it.
class Texture : public Resource
{
public:
    Texture();
    explicit Texture(const std::string& path);
    ~Texture() override;
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    void Load(const std::string& path) override;
    void Unload() override;
    void PostLoad(ResourceManager* manager) override;

    unsigned GetID() const { return m_id; }
    // Known after a PNG load only.
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    // The outcome of the last PostLoad.
    bool IfLoaded() const { return m_loaded; }
    // Level 0 as a DDS file beside the source: folder + stem + ".dds".
    void ConvertToDDS() const;

private:
    enum class Decoder
    {
        Png,
        Dds,
        General
    };
    struct Decoded;

    Decoder PickDecoder() const;
    // Reads and decodes the file for PostLoad; no GL.
    void Decode();
    bool LoadPNG();
    bool LoadDDS();
    bool LoadGeneral();

    unsigned m_id = 0;
    std::string m_path;
    std::string m_folder;
    std::string m_fileName;
    int m_width = 0;
    int m_height = 0;
    bool m_loaded = false;
    std::unique_ptr<Decoded> m_decoded;
};
}
