/*
 * Decodes a sound file into interleaved float samples held in memory, and turns each failure into
 * a result code plus a readable reason. The file is read to its end in blocks, whatever length its
 * header gives, and the number of frames delivered is then checked against that header. A file
 * found to be cut short is refused whole, not played as far as it goes.
 */
#include "Platform/Audio/SampleBuffer.h"

#include "Platform/PlatformPath.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string_view>
#include <vector>

namespace OrvaneEngine::SoundLayer
{
namespace
{
// Whether the samples end before the file's header says they do. Formats with an exact
// count (FLAC) simply deliver fewer frames; for the PCM containers libsndfile shortens
// the count itself and notes "<declared> (should be <actual>)" in its log. Stream
// writers leave 0xFFFFFFFF for a length they never knew; MP3 and Ogg counts are estimates.
bool CutShort(SNDFILE* file, const SF_INFO& info, sf_count_t framesRead)
{
    const int major = info.format & SF_FORMAT_TYPEMASK;
    const bool estimated = major == SF_FORMAT_MPEG || major == SF_FORMAT_OGG;
    // An estimated count that comes out too high proves nothing, and SF_COUNT_MAX means the length
    // is unknown, so neither may reject a file here.
    if (!estimated && info.frames != SF_COUNT_MAX && framesRead < info.frames)
        return true;
    // One byte is held back from the call, so the text stays zero-terminated even when the log
    // fills the buffer.
    std::vector<char> log(16384, '\0');
    sf_command(file, SFC_GET_LOG_INFO, log.data(), int(log.size() - 1));
    constexpr std::string_view kMark = " (should be ";
    const std::string_view text(log.data());
    for (std::size_t at = text.find(kMark); at != std::string_view::npos; at = text.find(kMark, at + 1))
    {
        // Walks back over the digits before the mark to find where the declared number starts.
        std::size_t start = at;
        while (start > 0 && std::isdigit(static_cast<unsigned char>(text[start - 1])))
            --start;
        const unsigned long long declared = std::strtoull(text.data() + start, nullptr, 10);
        const unsigned long long actual = std::strtoull(text.data() + at + kMark.size(), nullptr, 10);
        // For "44100 (should be 20000)" start lies five characters before the mark and 44100 >
        // 20000, so the file is cut short. Without digits before the mark, start equals at and the
        // note is ignored.
        if (start < at && declared > actual && declared != 0xFFFFFFFFull)
            return true;
    }
    return false;
}
}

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
        // The failed open is sorted into causes a user can act on. The error_code overloads keep
        // these checks from throwing; if file_size fails it returns the largest value, not 0, and
        // libsndfile's own message is used.
        std::error_code ec;
        if (std::filesystem::is_directory(osPath, ec))
        {
            error = "it is a folder";
            return FMOD_ERR_FILE_NOTFOUND;
        }
        if (!std::filesystem::is_regular_file(osPath, ec))
        {
            error = "file not found";
            return FMOD_ERR_FILE_NOTFOUND;
        }
        error = std::filesystem::file_size(osPath, ec) == 0 ? "the file is empty" : sf_strerror(nullptr);
        return FMOD_ERR_FORMAT;
    }

    const int fileChannels = info.channels;
    const int channels = std::min(fileChannels, 2);
    SampleBuffer buffer;
    buffer.channels = channels;
    buffer.rate = float(info.samplerate);
    // Only a reservation: push_back still grows the buffer when the count is too low.
    if (info.frames > 0 && info.frames < std::numeric_limits<std::uint32_t>::max())
        buffer.samples.reserve(std::size_t(info.frames) * std::size_t(channels));

    // Frame counts of compressed files are estimates: read until the end.
    constexpr sf_count_t kChunkFrames = 4096;
    std::vector<float> chunk(std::size_t(kChunkFrames) * std::size_t(fileChannels));
    sf_count_t read = 0;
    while ((read = sf_readf_float(file, chunk.data(), kChunkFrames)) > 0)
    {
        // The chunk is laid out by the file's channel count, so with six channels frame 2 starts
        // at sample 12, and samples 12 and 13 are kept.
        for (sf_count_t f = 0; f < read; ++f)
            for (int c = 0; c < channels; ++c)
                buffer.samples.push_back(chunk[std::size_t(f * fileChannels + c)]);
    }
    const std::size_t frames = buffer.samples.size() / std::size_t(channels);
    // Must come before sf_close, because the log is read through the open file.
    const bool cutShort = CutShort(file, info, sf_count_t(frames));
    sf_close(file);

    // The count has to fit the 32-bit frames field and the 32 whole-frame bits of a voice's
    // cursor.
    if (frames == 0 || frames >= std::numeric_limits<std::uint32_t>::max() || buffer.rate <= 0.0f || cutShort)
    {
        error = frames == 0 ? "the file holds no samples" : cutShort ? "the file is truncated" : "the file is too long";
        return FMOD_ERR_FORMAT;
    }
    buffer.frames = std::uint32_t(frames);
    // Reached only on success, so a failed decode leaves the caller's buffer untouched.
    out = std::move(buffer);
    return FMOD_OK;
}
}
