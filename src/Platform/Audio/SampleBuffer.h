#pragma once

#include "Platform/Audio/FmodCommon.h"

#include <cstdint>
#include <string>
#include <vector>

namespace OrvaneEngine::SoundLayer
{
// A sound file decoded whole: interleaved float frames, one or two channels.
// Immutable once decoded, so the mixer reads it without copying.
struct SampleBuffer
{
    std::vector<float> samples;
    int channels = 0;
    std::uint32_t frames = 0;
    float rate = 0.0f; // frames per second of the file
};

// Decodes any format libsndfile reads (WAV, OGG, FLAC, MP3, ...). Files with
// more than two channels keep their first two. On failure `error` says why.
FMOD_RESULT DecodeSoundFile(const char* path, SampleBuffer& out, std::string& error);
}
