/*
 * Does the playback arithmetic of one clip: TakeClipData loads a clip's frames and duration,
 * Advance moves time and frame together and handles both ends of the clip, and PoseTime converts
 * the time for posing. Time and CurrentFrame describe the same position, one against Duration and
 * the other against EndFrame. HasExtent is asked before either of those is used as a divisor.
 */
#include "Components/AnimationState.h"

#include "System/Graphics/AnimationData.h"
#include "System/Graphics/Bone.h"
#include "System/Graphics/Model.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace OrvaneEngine
{
namespace
{
void AddBoneNames(const Bone& bone, std::map<std::string, float>& weights)
{
    // try_emplace leaves a name already present alone, so weights set earlier survive and a bone
    // name used twice gets one entry.
    weights.try_emplace(bone.name, 1.0f);
    for (const Bone& child : bone.children)
        AddBoneNames(child, weights);
}
}

void AnimationState::Reset()
{
    CurrentAnimation.clear();
    NextAnimation.clear();
    StartTime = Time = Duration = 0;
    StartFrame = CurrentFrame = EndFrame = 0;
    Transition = Loop = Play = false;
    Speed = 1.0f;
}

void AnimationState::InitBoneWeights(const Model& model)
{
    AddBoneNames(model.GetSkeleton(), BoneWeights);
}

void AnimationState::SetBoneWeight(const std::string& bone, float weight)
{
    if (bone.empty())
    {
        for (auto& [name, value] : BoneWeights)
            value = weight;
        return;
    }
    if (auto entry = BoneWeights.find(bone); entry != BoneWeights.end())
        entry->second = weight;
}

int AnimationState::ToFrame(double value)
{
    // NaN fails both comparisons below and would reach the cast. Converting NaN or a value outside
    // int is undefined, hence this check and the limits.
    if (std::isnan(value))
        return 0;
    constexpr double low = std::numeric_limits<int>::min();
    constexpr double high = std::numeric_limits<int>::max();
    return static_cast<int>(value < low ? low : value > high ? high : value);
}

void AnimationState::Begin(const std::string& clip, bool loop)
{
    Loop = loop;
    CurrentAnimation = clip;
    StartTime = 0;
    Time = 0;
    Play = true;
    FrameByFrame = false;
}

void AnimationState::TakeClipData(const AnimationData& clip, bool startFrame)
{
    StartFrame = ToFrame(clip.start);
    // EndFrame is a position, not a length: start 10 and frameCount 20 give 30. The sum is made in
    // double so that ToFrame can cap it.
    EndFrame = ToFrame(static_cast<double>(clip.start) + clip.frameCount);
    Duration = static_cast<float>(clip.duration);
    if (startFrame)
        CurrentFrame = StartFrame;
}

bool AnimationState::HasExtent() const
{
    return std::isfinite(Duration) && Duration > 0 && EndFrame > 0;
}

float AnimationState::PoseTime() const
{
    if (!HasExtent())
        return 0;
    // Time 2.5 in a clip of Duration 2 wraps to 0.5 and gives 15. A Time that is not finite makes
    // fmod return NaN, which becomes 0 below.
    const float t = std::fmod(Time, Duration) * 30.0f;
    return std::isfinite(t) ? t : 0.0f;
}

const AnimationData* AnimationState::FindClip(const Model* model, const std::string& name)
{
    if (!model)
        return nullptr;
    const auto& clips = model->GetAnimation().clips;
    const auto clip = clips.find(name);
    return clip == clips.end() ? nullptr : &clip->second;
}

void AnimationState::Advance(float dt, const Model* model)
{
    // The next clip, if there is one: its data, and Transition done. Without it the state
    // only takes the name.
    auto switchClip = [&] {
        CurrentAnimation = NextAnimation;
        if (const AnimationData* clip = FindClip(model, CurrentAnimation))
        {
            TakeClipData(*clip, true);
            Transition = false;
        }
    };

    if (!HasExtent())
    {
        // Nothing to divide by: the clip counts as at its end at once.
        Time = 0;
        CurrentFrame = 0;
        if (Transition)
            switchClip();
        return;
    }

    // Here the frame leads, and dt and Speed are ignored. In the other branch time leads: Duration
    // 2, EndFrame 60 and Time 0.5 give frame 15.
    if (FrameByFrame)
        Time = static_cast<float>(static_cast<double>(CurrentFrame) / EndFrame * Duration);
    else
    {
        Time += Speed * dt;
        CurrentFrame = ToFrame(static_cast<double>(Time) / Duration * EndFrame);
    }

    if (Time >= Duration)
    {
        if (Transition)
        {
            // switchClip does not touch Time, so it is cleared here; the overshoot is dropped and
            // the next clip starts at 0.
            Time = 0;
            switchClip();
        }
        else if (Loop)
        {
            Time = 0;
            CurrentFrame = 0;
        }
        else
        {
            Time = Duration;
            CurrentFrame = EndFrame - 1;
        }
    }
    else if (Time < 0)
    {
        if (Transition)
            switchClip();
        else if (!Loop)
        {
            Time = 0;
            CurrentFrame = 0;
        }
        else
        {
            // Running backwards past 0, a looping clip goes on from its end.
            Time = Duration;
            CurrentFrame = EndFrame - 1;
        }
    }
}
}
