#pragma once

#include "Platform/Audio/FmodCommon.h"

// A mode holds exactly one bit of each category. setMode replaces only the
// categories whose bits it is given.

namespace OrvaneEngine::SoundLayer
{
struct ModeCategory
{
    FMOD_MODE defaultBit;
    FMOD_MODE otherBit;
};

inline constexpr ModeCategory kModeCategories[] = {
    {FMOD_LOOP_OFF, FMOD_LOOP_NORMAL},
    {FMOD_2D, FMOD_3D},
    {FMOD_3D_WORLDRELATIVE, FMOD_3D_HEADRELATIVE},
    {FMOD_3D_INVERSEROLLOFF, FMOD_3D_LINEARROLLOFF},
};

// Applies `change` to `mode`; when both bits of a category are given the
// non-default one wins.
inline FMOD_MODE MergeMode(FMOD_MODE mode, FMOD_MODE change)
{
    FMOD_MODE result = 0;
    for (const ModeCategory& c : kModeCategories)
    {
        const FMOD_MODE both = c.defaultBit | c.otherBit;
        const FMOD_MODE source = (change & both) != 0 ? change : mode;
        result |= (source & c.otherBit) != 0 ? c.otherBit : c.defaultBit;
    }
    return result;
}

inline FMOD_MODE NormalizeMode(FMOD_MODE mode)
{
    return MergeMode(FMOD_DEFAULT, mode);
}
}
