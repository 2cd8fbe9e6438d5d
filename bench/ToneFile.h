/*
 * Synthesises a quiet sine in memory and writes it through libsndfile as a float WAV.
 */
#pragma once

#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

// A one-second 44.1 kHz tone in the temporary folder, for the sound benchmarks; the caller
// removes it.
inline std::filesystem::path WriteTone(const std::string& tag, int channels)
{
    // The process id keeps concurrent runs from overwriting each other's file.
    const auto path = std::filesystem::temp_directory_path() /
                      ("orvane_" + tag + "_" + std::to_string(::getpid()) + "_" + std::to_string(channels) + ".wav");
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.string().c_str(), SFM_WRITE, &info);
    std::vector<float> data(std::size_t(info.samplerate) * std::size_t(channels));
    // The phase advances per interleaved sample, so pitch rises with channels: about 218 Hz mono,
    // 435 Hz stereo.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = 0.2f * std::sin(float(i) * 0.031f);
    // The count is in frames: stereo consumes 88,200 floats for 44,100.
    sf_writef_float(file, data.data(), info.samplerate);
    sf_close(file);
    return path;
}
