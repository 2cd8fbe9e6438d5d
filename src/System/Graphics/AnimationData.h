#pragma once

#include <map>
#include <string>

namespace OrvaneEngine
{
// A model's animation, or one named clip of it.
struct AnimationData
{
    std::string name;
    // First frame (tick) of a clip; 0 for the whole animation.
    unsigned start = 0;
    // End minus start of a clip; 0 for the whole animation.
    unsigned frameCount = 0;
    double ticksPerSecond = 0.0;
    // In ticks for the whole animation, in seconds for a clip.
    double duration = 0.0;
    std::map<std::string, AnimationData> clips;

    AnimationData() = default;
    AnimationData(const std::string& clipName, unsigned clipStart, unsigned frames, double clipDuration,
                  double ticks)
        : name(clipName), start(clipStart), frameCount(frames), ticksPerSecond(ticks), duration(clipDuration)
    {
    }
};
}
