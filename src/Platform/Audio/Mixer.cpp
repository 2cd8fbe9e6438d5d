/*
 * Mixes the playing voices into interleaved stereo floats and keeps the tables of voices, sounds
 * and groups that handles refer to. For each block, every used group is combined with its
 * ancestors into one effect, then each live, unpaused voice gets a target gain per side and adds
 * its samples at its own speed. Mix takes the lock that control calls also hold, so the tables
 * don't change within a block. A voice that runs out is only marked finished while mixing; Update,
 * or a new voice taking the slot, reaps it.
 */
#include "Platform/Audio/Mixer.h"

#include "Platform/Audio/Spatial.h"

#include <algorithm>
#include <cmath>

namespace OrvaneEngine::SoundLayer
{
namespace
{
// Cursors are fixed point, with whole frames in the high 32 bits and the fraction in the low 32.
// Frame 2.5 is (2 << 32) + (1 << 31), and kFractionScale turns that low half back into 0.5.
constexpr std::uint64_t kOneFrame = std::uint64_t(1) << 32;
constexpr float kFractionScale = 1.0f / 4294967296.0f;
// A slot index has to fit the handle's 16 bits, so a table stops at 65536 slots.
constexpr std::size_t kMaxSlots = std::size_t(Handle::kIndexMask) + 1;

enum class Layout
{
    Mono,
    Stereo,
    StereoAsMono, // 3D voices hear a stereo file as one point
};

// Adds n frames of linearly interpolated samples. The caller guarantees that
// frame (cursor >> 32) + 1 exists in `data` for each of the n frames. Only a
// gliding span steps the gains: a running sum per frame would chain every
// frame to the one before.
template <Layout L, bool Glide>
void MixSpan(const float* data, std::uint64_t& cursor, std::uint64_t step, int n, float* out,
             float& gainLeft, float& gainRight, float deltaLeft, float deltaRight)
{
    // The gains and the output are both floats, so writes to out could alias the references; local
    // copies spare a reload on each frame.
    std::uint64_t c = cursor;
    const float gl = gainLeft;
    const float gr = gainRight;
    for (int i = 0; i < n; ++i)
    {
        const std::size_t index = std::size_t(c >> 32);
        const float t = float(std::uint32_t(c)) * kFractionScale;
        float left;
        float right;
        if constexpr (L == Layout::Mono)
        {
            // With samples 0.2 and 0.6 and the cursor a quarter of the way between them, this
            // gives 0.2 + 0.4 * 0.25 = 0.3.
            const float a = data[index];
            left = right = a + (data[index + 1] - a) * t;
        }
        else
        {
            const float* f = data + 2 * index;
            left = f[0] + (f[2] - f[0]) * t;
            right = f[1] + (f[3] - f[1]) * t;
            if constexpr (L == Layout::StereoAsMono)
                left = right = 0.5f * (left + right);
        }
        if constexpr (Glide)
        {
            out[2 * i] += left * (gl + deltaLeft * float(i));
            out[2 * i + 1] += right * (gr + deltaRight * float(i));
        }
        else
        {
            out[2 * i] += left * gl;
            out[2 * i + 1] += right * gr;
        }
        c += step;
    }
    cursor = c;
    if constexpr (Glide)
    {
        // The gain that would come next goes back to the caller, so a following span carries on
        // without a jump.
        gainLeft = gl + deltaLeft * float(n);
        gainRight = gr + deltaRight * float(n);
    }
}

template <bool Glide>
void MixSpan(Layout layout, const float* data, std::uint64_t& cursor, std::uint64_t step, int n, float* out,
             float& gainLeft, float& gainRight, float deltaLeft, float deltaRight)
{
    switch (layout)
    {
    case Layout::Mono:
        MixSpan<Layout::Mono, Glide>(data, cursor, step, n, out, gainLeft, gainRight, deltaLeft, deltaRight);
        break;
    case Layout::Stereo:
        MixSpan<Layout::Stereo, Glide>(data, cursor, step, n, out, gainLeft, gainRight, deltaLeft, deltaRight);
        break;
    case Layout::StereoAsMono:
        MixSpan<Layout::StereoAsMono, Glide>(data, cursor, step, n, out, gainLeft, gainRight, deltaLeft, deltaRight);
        break;
    }
}

void MixSpan(Layout layout, const float* data, std::uint64_t& cursor, std::uint64_t step, int n, float* out,
             float& gainLeft, float& gainRight, float deltaLeft, float deltaRight)
{
    // One changing side is enough to glide both; a side with delta 0 keeps its gain.
    if (deltaLeft != 0.0f || deltaRight != 0.0f)
        MixSpan<true>(layout, data, cursor, step, n, out, gainLeft, gainRight, deltaLeft, deltaRight);
    else
        MixSpan<false>(layout, data, cursor, step, n, out, gainLeft, gainRight, deltaLeft, deltaRight);
}

// The count is the number of wraps still to come, and -1 never runs out: a looping sound with
// count 2 is heard three times.
bool WillWrap(const Voice& v)
{
    return (v.mode & FMOD_LOOP_NORMAL) != 0 && v.loopCount != 0;
}
}

Mixer::Mixer(std::uint32_t system) : system_(system)
{
}

void Mixer::Open(int maxVoices)
{
    maxVoices_ = std::clamp(maxVoices, 0, kMaxVoices);
    groups_.assign(1, GroupState{});
    groups_[kMasterGroup].used = true;
    groups_[kMasterGroup].name = "master";
    // Kept as long as groups_ here and in AddGroup, so mixing can index it by group without
    // allocating.
    effects_.resize(groups_.size());
    open_ = true;
}

void Mixer::Close()
{
    // Voices go first because they hold raw pointers into the sounds cleared below. Everything but
    // the generation returns to its default, and the generation moves on so that earlier channel
    // handles stop matching.
    for (Voice& v : voices_)
        v = Voice{.generation = NextGeneration(v.generation)};
    sounds_.clear();
    groups_.clear();
    effects_.clear();
    listener = Listener{};
    listenerHeard_ = false;
    open_ = false;
}

Voice* Mixer::FindVoice(const Handle& h)
{
    if (!open_ || h.system != system_ || h.index >= std::uint32_t(maxVoices_))
        return nullptr;
    Voice& v = voices_[h.index];
    // The slot may have been reused since the handle was made; the generation tells the old voice
    // from the new one.
    return v.Live() && v.generation == h.generation ? &v : nullptr;
}

GroupState* Mixer::FindGroup(const Handle& h)
{
    if (!open_ || h.system != system_ || h.index >= groups_.size())
        return nullptr;
    GroupState& g = groups_[h.index];
    return g.used && g.generation == h.generation ? &g : nullptr;
}

SoundSlot* Mixer::FindSound(const Handle& h)
{
    if (!open_ || h.system != system_ || h.index >= sounds_.size())
        return nullptr;
    SoundSlot& s = sounds_[h.index];
    return s.buffer && s.generation == h.generation ? &s : nullptr;
}

int Mixer::AddSound(std::unique_ptr<const SampleBuffer> buffer, FMOD_MODE mode)
{
    // A slot without a buffer is free. Its generation was moved on by ReleaseSound and is left
    // alone here, so handles to the earlier sound stay stale.
    auto free = std::find_if(sounds_.begin(), sounds_.end(), [](const SoundSlot& s) { return !s.buffer; });
    if (free == sounds_.end())
    {
        if (sounds_.size() >= kMaxSlots)
            return -1;
        free = sounds_.emplace(sounds_.end());
    }
    free->buffer = std::move(buffer);
    free->mode = mode;
    return int(free - sounds_.begin());
}

std::unique_ptr<const SampleBuffer> Mixer::ReleaseSound(int index)
{
    SoundSlot& s = sounds_[std::size_t(index)];
    // Tests the buffer rather than Live(), so that voices finished but not yet reaped also drop
    // their pointer before the samples can be destroyed.
    for (Voice& v : voices_)
        if (v.buffer != nullptr && v.sound == std::uint32_t(index))
            Reap(v);
    s.generation = NextGeneration(s.generation);
    // Moving the buffer out is also what marks the slot free; the caller decides when the samples
    // are destroyed.
    return std::move(s.buffer);
}

int Mixer::AddGroup(const char* name)
{
    // The search starts after the master in slot 0, so that slot is never given to a named group.
    auto free = std::find_if(groups_.begin() + 1, groups_.end(), [](const GroupState& g) { return !g.used; });
    if (free == groups_.end())
    {
        if (groups_.size() >= kMaxSlots)
            return -1;
        free = groups_.emplace(groups_.end());
    }
    // Resetting the slot would also reset its generation and could bring old handles back to life,
    // so the generation is carried across.
    const std::uint32_t generation = free->generation;
    *free = GroupState{};
    free->generation = generation;
    free->used = true;
    free->parent = kMasterGroup;
    free->name = name != nullptr ? name : "";
    effects_.resize(groups_.size());
    return int(free - groups_.begin());
}

void Mixer::ReleaseGroup(int index)
{
    if (index == kMasterGroup)
        return; // the master group lives as long as the system
    GroupState& g = groups_[std::size_t(index)];
    // Voices and child groups name their group by slot index. They move to the parent before the
    // slot is freed, or they would end up under whichever group takes it next.
    for (Voice& v : voices_)
        if (v.buffer != nullptr && v.group == index)
            v.group = g.parent;
    for (GroupState& child : groups_)
        if (child.used && child.parent == index)
            child.parent = g.parent;
    g.used = false;
    g.name.clear();
    g.generation = NextGeneration(g.generation);
}

int Mixer::StartVoice(int sound, int group, bool paused)
{
    for (int i = 0; i < maxVoices_; ++i)
    {
        Voice& v = voices_[std::size_t(i)];
        if (v.Live())
            continue;
        // A finished voice that Update hasn't reaped still has its old generation. Without this
        // step the old channel's handle would match, and control, the new sound.
        if (v.finished)
            Reap(v);
        const SoundSlot& s = sounds_[std::size_t(sound)];
        v = Voice{.buffer = s.buffer.get(),
                  .generation = v.generation,
                  .sound = std::uint32_t(sound),
                  .group = group,
                  .paused = paused,
                  .frequency = s.buffer->rate,
                  .mode = s.mode};
        return i;
    }
    return -1;
}

void Mixer::StopVoice(Voice& v)
{
    Reap(v);
}

// Clearing the buffer frees the slot and the new generation makes its handles stale. The remaining
// fields keep their old values until StartVoice overwrites them.
void Mixer::Reap(Voice& v)
{
    v.buffer = nullptr;
    v.finished = false;
    v.generation = NextGeneration(v.generation);
}

bool Mixer::Below(int group, int ancestor) const
{
    // The climb starts at the group itself, so a group counts as below itself; a negative parent
    // ends it.
    for (int g = group; g >= 0; g = groups_[std::size_t(g)].parent)
        if (g == ancestor)
            return true;
    return false;
}

void Mixer::StopGroup(int group)
{
    for (Voice& v : voices_)
        if (v.buffer != nullptr && Below(v.group, group))
            Reap(v);
}

bool Mixer::GroupIsPlaying(int group) const
{
    return std::any_of(voices_.begin(), voices_.end(),
                       [&](const Voice& v) { return v.Live() && Below(v.group, group); });
}

// Makes the positions set since the last call heard all at once, so listener and voices move
// together. Volume, pitch and pan don't wait for this: the next block reads them directly.
void Mixer::Update()
{
    heardListener_ = listener;
    listenerHeard_ = true;
    for (Voice& v : voices_)
    {
        if (v.finished)
            Reap(v);
        else if (v.buffer != nullptr)
        {
            v.heardPosition = v.position;
            v.heard = true;
        }
    }
}

void Mixer::Mix(float* out, int frames)
{
    std::lock_guard lock(mutex_);
    MixLocked(out, frames);
}

void Mixer::ComputeGroupEffects()
{
    for (std::size_t i = 0; i < groups_.size(); ++i)
    {
        GroupEffect e{1.0f, 1.0f, 0.0f, false, false};
        if (groups_[i].used)
        {
            // Each slot climbs its whole chain afresh, so parents may sit in any slot order.
            // Volumes and pitches multiply, pans add, and one muted or paused group is enough:
            // volume 0.5 under a parent at 0.5 gives 0.25.
            for (int g = int(i); g >= 0; g = groups_[std::size_t(g)].parent)
            {
                const GroupState& s = groups_[std::size_t(g)];
                e.volume *= s.volume;
                e.pitch *= s.pitch;
                e.pan += s.pan;
                e.mute = e.mute || s.mute;
                e.paused = e.paused || s.paused;
            }
        }
        effects_[i] = e;
    }
}

void Mixer::TargetGains(const Voice& v, const GroupEffect& g, float& left, float& right) const
{
    // Mute only takes the gain to 0. The voice is still mixed and its cursor moves on, so after
    // unmuting it is heard further along, unlike after a pause.
    const float gain = v.mute || g.mute ? 0.0f : v.volume * g.volume;
    if ((v.mode & FMOD_3D) != 0)
    {
        // Positions move at update(); a voice started since then is heard where it is.
        const FMOD_VECTOR position = v.heard ? v.heardPosition : v.position;
        const Listener& l = listenerHeard_ ? heardListener_ : listener;
        FMOD_VECTOR relative = position;
        float across = position.x;
        // A head-relative position is already in the listener's own axes, so its x serves as the
        // sideways part unchanged.
        if ((v.mode & FMOD_3D_HEADRELATIVE) == 0)
        {
            relative = Sub(position, l.position);
            across = Dot(relative, ListenerRight(l.forward, l.up));
        }
        const float distance = std::sqrt(Dot(relative, relative));
        // This is the sine of the angle off the listener's middle: 3 to the right and 4 ahead is
        // distance 5 and pan 0.6. A source practically on the listener is centred, which avoids
        // dividing by zero.
        const float pan = distance > 1e-6f ? across / distance : 0.0f;
        PanGains(pan, left, right);
        const float attenuation = DistanceGain(v.mode, distance, v.minDistance, v.maxDistance, settings.rolloffScale);
        left *= gain * attenuation;
        right *= gain * attenuation;
        return;
    }
    PanGains(v.pan + g.pan, left, right);
    if (v.buffer->channels == 2)
    {
        // Stereo files balance: the centre keeps both sides at full level.
        left = std::min(1.0f, left * 1.41421356f);
        right = std::min(1.0f, right * 1.41421356f);
    }
    // Volume is applied after the cap at 1, so a volume above 1 still amplifies a stereo file.
    left *= gain;
    right *= gain;
}

void Mixer::MixVoice(Voice& v, float ratio, float targetLeft, float targetRight, float* out, int frames)
{
    const SampleBuffer& b = *v.buffer;
    // The cursor's advance per output frame, rounded to the nearest unit: ratio 0.5 gives
    // 2147483648, half a source frame.
    const std::uint64_t step = std::uint64_t(double(ratio) * double(kOneFrame) + 0.5);
    const std::uint64_t length = std::uint64_t(b.frames) << 32;
    // Interpolation reads one frame ahead, so the buffer can be read directly only while the
    // cursor is before the last frame.
    const std::uint64_t lastFrame = std::uint64_t(b.frames - 1) << 32;
    const Layout layout = b.channels == 1            ? Layout::Mono
                          : (v.mode & FMOD_3D) != 0 ? Layout::StereoAsMono
                                                    : Layout::Stereo;
    // A new voice starts at its target at once; gliding up from 0 would soften the attack of the
    // sound.
    if (!v.gainsSet)
    {
        v.gainLeft = targetLeft;
        v.gainRight = targetRight;
        v.gainsSet = true;
    }
    float gl = v.gainLeft;
    float gr = v.gainRight;
    // A changed gain is spread over up to kRampFrames frames to avoid a click. The ramp is never
    // longer than the block, so it ends within it unless the voice finishes first.
    int ramp = gl != targetLeft || gr != targetRight ? std::min(kRampFrames, frames) : 0;
    float dl = ramp > 0 ? (targetLeft - gl) / float(ramp) : 0.0f;
    float dr = ramp > 0 ? (targetRight - gr) / float(ramp) : 0.0f;

    // The cursor stays inside the sound: it wraps, or the voice finishes, as
    // soon as it passes the end.
    int done = 0;
    while (done < frames && !v.finished)
    {
        int n = frames - done;
        // A span ends where the ramp does, so its gains either glide throughout or stay constant.
        if (ramp > 0)
            n = std::min(n, ramp);
        if (v.cursor < lastFrame)
        {
            // Rounds up the steps needed to reach the last frame: 2.5 frames away at step 1 is 3,
            // with reads starting 2.5, 1.5 and 0.5 before it. A step of 0 never gets there, so the
            // span keeps its length and the division is skipped.
            if (step > 0)
                n = int(std::min<std::uint64_t>(std::uint64_t(n), (lastFrame - v.cursor + step - 1) / step));
            MixSpan(layout, b.samples.data(), v.cursor, step, n, out + 2 * done, gl, gr, dl, dr);
        }
        else
        {
            // The last frame leans toward the first when the sound wraps, else it holds.
            const std::size_t c = std::size_t(b.channels);
            const float* last = b.samples.data() + std::size_t(b.frames - 1) * c;
            const float* next = WillWrap(v) ? b.samples.data() : last;
            // The last frame and its successor are laid out as a two-frame sound, so MixSpan can
            // read index + 1 without leaving the buffer.
            float pair[4];
            std::copy(last, last + c, pair);
            std::copy(next, next + c, pair + c);
            // The cursor is taken relative to the pair, and the same rounding up then stops the
            // span once it passes the end of the sound.
            std::uint64_t local = v.cursor - lastFrame;
            if (step > 0)
                n = int(std::min<std::uint64_t>(std::uint64_t(n), (kOneFrame - local + step - 1) / step));
            MixSpan(layout, pair, local, step, n, out + 2 * done, gl, gr, dl, dr);
            v.cursor = lastFrame + local;
        }
        done += n;
        if (ramp > 0)
        {
            ramp -= n;
            // Setting the exact target drops the rounding left by the steps; otherwise the next
            // block would see a difference and start another ramp.
            if (ramp == 0)
            {
                gl = targetLeft;
                gr = targetRight;
                dl = dr = 0.0f;
            }
        }
        // A large step can pass the end of a short sound several times over, and each pass uses up
        // one loop. With count 1, the first pass wraps and leaves 0, and the second finishes the
        // voice.
        while (v.cursor >= length)
        {
            if (!WillWrap(v))
            {
                v.finished = true;
                break;
            }
            v.cursor -= length;
            if (v.loopCount > 0)
                --v.loopCount;
        }
    }
    if (ramp > 0)
    {
        // Stopped inside the ramp: the next block starts from the target.
        gl = targetLeft;
        gr = targetRight;
    }
    v.gainLeft = gl;
    v.gainRight = gr;
}

void Mixer::MixLocked(float* out, int frames)
{
    // Cleared before the open check, so a closed mixer gives silence rather than old buffer
    // contents; voices then add onto the zeros.
    std::fill(out, out + std::size_t(frames) * kOutputChannels, 0.0f);
    if (!open_ || frames <= 0)
        return;
    ComputeGroupEffects();
    for (int i = 0; i < maxVoices_; ++i)
    {
        Voice& v = voices_[std::size_t(i)];
        if (!v.Live())
            continue;
        const GroupEffect& g = effects_[std::size_t(v.group)];
        // A skipped voice keeps its cursor and its last gains, so it resumes at the same point and
        // glides from there if its target has changed.
        if (v.paused || g.paused)
            continue;
        float left = 0.0f;
        float right = 0.0f;
        TargetGains(v, g, left, right);
        // The ratio is source frames per output frame: a file at half the output rate, played at
        // pitch 2 in a group at pitch 1, gives 1.
        MixVoice(v, v.frequency * v.pitch * g.pitch / float(kOutputRate), left, right, out, frames);
    }
}
}
