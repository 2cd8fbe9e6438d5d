#pragma once

// Result codes, vectors, mode bits and init flags of the sound layer. The names
// and bit values are the ones the audio system is written against; the
// layer behind them is ours (see Mixer.h).

namespace OrvaneEngine
{
enum FMOD_RESULT : int
{
    FMOD_OK = 0,
    FMOD_ERR_CHANNEL_ALLOC,   // every channel is in use
    FMOD_ERR_FILE_NOTFOUND,
    FMOD_ERR_FORMAT,          // the file exists but holds no readable sound
    FMOD_ERR_HEADER_MISMATCH, // built against another version
    FMOD_ERR_INITIALIZED,     // initialised twice
    FMOD_ERR_INVALID_HANDLE,  // released object, finished channel or foreign handle
    FMOD_ERR_INVALID_PARAM,
    FMOD_ERR_MEMORY,          // a fixed table is full
    FMOD_ERR_UNINITIALIZED,
    FMOD_ERR_UNSUPPORTED,
};

struct FMOD_VECTOR
{
    float x;
    float y;
    float z;
};

using FMOD_MODE = unsigned int;

inline constexpr FMOD_MODE FMOD_DEFAULT = 0x0; // loop off, 2D, world-relative, inverse roll-off
inline constexpr FMOD_MODE FMOD_LOOP_OFF = 0x1;
inline constexpr FMOD_MODE FMOD_LOOP_NORMAL = 0x2;
inline constexpr FMOD_MODE FMOD_2D = 0x8;
inline constexpr FMOD_MODE FMOD_3D = 0x10;
inline constexpr FMOD_MODE FMOD_CREATESAMPLE = 0x100; // sounds are always decoded whole
inline constexpr FMOD_MODE FMOD_3D_HEADRELATIVE = 0x40000;
inline constexpr FMOD_MODE FMOD_3D_WORLDRELATIVE = 0x80000;
inline constexpr FMOD_MODE FMOD_3D_INVERSEROLLOFF = 0x100000;
inline constexpr FMOD_MODE FMOD_3D_LINEARROLLOFF = 0x200000;

using FMOD_INITFLAGS = unsigned int;
using FMOD_STUDIO_INITFLAGS = unsigned int;
inline constexpr FMOD_INITFLAGS FMOD_INIT_NORMAL = 0x0;
inline constexpr FMOD_STUDIO_INITFLAGS FMOD_STUDIO_INIT_NORMAL = 0x0;

// The header version the engine is built against (given to Studio::System::create).
inline constexpr unsigned int FMOD_VERSION = 0x00010906;

// Extended creation settings are not supported: createSound takes nullptr.
struct FMOD_CREATESOUNDEXINFO;

namespace FMOD
{
class System;
class Sound;
class Channel;
class ChannelGroup;
namespace Studio
{
class System;
}
}
}
