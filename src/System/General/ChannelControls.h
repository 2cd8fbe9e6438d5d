#pragma once

// What channels and channel groups answer and do alike: both sound types name these calls
// the same. A none, stopped or released handle answers as no sound (not muted, not
// playing, paused) and ignores the rest.

namespace OrvaneEngine
{
template <typename Handle>
bool IsMuteOf(Handle* handle)
{
    bool mute = false;
    if (handle)
        handle->getMute(&mute);
    return mute;
}

template <typename Handle>
bool IsPlayingOf(Handle* handle)
{
    bool playing = false;
    if (handle)
        handle->isPlaying(&playing);
    return playing;
}

template <typename Handle>
bool IsPausedOf(Handle* handle)
{
    bool paused = true;
    if (handle)
        handle->getPaused(&paused);
    return paused;
}

template <typename Handle>
void PauseOf(Handle* handle, bool paused)
{
    if (handle)
        handle->setPaused(paused);
}

template <typename Handle>
void MuteOf(Handle* handle, bool mute)
{
    if (handle)
        handle->setMute(mute);
}

template <typename Handle>
void StopOf(Handle* handle)
{
    if (handle)
        handle->stop();
}
}
