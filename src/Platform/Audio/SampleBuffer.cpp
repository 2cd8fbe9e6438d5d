#include "Platform/Audio/SampleBuffer.h"

#include "Platform/PlatformPath.h"

#include <sndfile.h>

#include <algorithm>
#include <filesystem>
#include <limits>

namespace OrvaneEngine::SoundLayer
{
FMOD_RESULT DecodeSoundFile(const char* path, SampleBuffer& out, std::string& error)
{
    if (path == nullptr)
    {
        error = "no file name";
        return FMOD_ERR_INVALID_PARAM;
    }
    const std::string osPath = PlatformPath::ToNativePath(path);

    SF_INFO info{};
    SNDFILE* file = sf_open(osPath.c_str(), SFM_READ, &info);
    if (file == nullptr)
    {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(osPath, ec))
        {
            error = "file not found";
            return FMOD_ERR_FILE_NOTFOUND;
        }
        error = sf_strerror(nullptr);
        return FMOD_ERR_FORMAT;
    }

    const int fileChannels = info.channels;
    const int channels = std::min(fileChannels, 2);
    SampleBuffer buffer;
    buffer.channels = channels;
    buffer.rate = float(info.samplerate);
    if (info.frames > 0 && info.frames < std::numeric_limits<std::uint32_t>::max())
        buffer.samples.reserve(std::size_t(info.frames) * std::size_t(channels));

    // Frame counts of compressed files are estimates: read until the end.
    constexpr sf_count_t kChunkFrames = 4096;
    std::vector<float> chunk(std::size_t(kChunkFrames) * std::size_t(fileChannels));
    sf_count_t read = 0;
    while ((read = sf_readf_float(file, chunk.data(), kChunkFrames)) > 0)
    {
        for (sf_count_t f = 0; f < read; ++f)
            for (int c = 0; c < channels; ++c)
                buffer.samples.push_back(chunk[std::size_t(f * fileChannels + c)]);
    }
    sf_close(file);

    const std::size_t frames = buffer.samples.size() / std::size_t(channels);
    if (frames == 0 || frames >= std::numeric_limits<std::uint32_t>::max() || buffer.rate <= 0.0f)
    {
        error = frames == 0 ? "the file holds no samples" : "the file is too long";
        return FMOD_ERR_FORMAT;
    }
    buffer.frames = std::uint32_t(frames);
    out = std::move(buffer);
    return FMOD_OK;
}
}
