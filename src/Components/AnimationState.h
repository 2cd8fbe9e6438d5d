#pragma once

#include <map>
#include <string>

namespace OrvaneEngine
{
class Model;
struct AnimationData;

// The playback of one clip of a model: where it is, how fast it goes, what comes after
// it, and how much it counts for each bone when two states are mixed.
struct AnimationState
{
    std::string CurrentAnimation;
    std::string NextAnimation;
    // Kept and saved for the caller; playback does not read it.
    float StartTime = 0;
    float Time = 0;
    float Duration = 0;
    float Speed = 1.0f;
    int StartFrame = 0;
    // On the scale 0 ... EndFrame, where EndFrame stands for Duration.
    int CurrentFrame = 0;
    int EndFrame = 0;
    bool Transition = false;
    bool Loop = false;
    bool Play = false;
    bool FrameByFrame = false;
    std::map<std::string, float> BoneWeights;

    // Back to no clip, stopped, speed 1; FrameByFrame and the weights stay.
    void Reset();
    // Weight 1 for every bone of the model not yet named; other entries stay.
    void InitBoneWeights(const Model& model);
    // The empty name sets every entry; an unknown name is ignored.
    void SetBoneWeight(const std::string& bone, float weight);
    // Plays clip from time 0, by time rather than frame by frame.
    void Begin(const std::string& clip, bool loop);
    // The clip's frames and duration; with startFrame also CurrentFrame.
    void TakeClipData(const AnimationData& clip, bool startFrame);
    // Moves on by dt (or to CurrentFrame, frame by frame) and applies the clip's end: the
    // next clip, a restart, or a hold on the last frame. Never stops playing.
    void Advance(float dt, const Model* model);

    // False while the clip has no length in time or frames: no frame or time can be
    // derived, so both stay 0.
    bool HasExtent() const;
    // Time into the clip at 30 frames a second, for posing; 0 without an extent.
    float PoseTime() const;

    // The named clip of model, or null.
    static const AnimationData* FindClip(const Model* model, const std::string& name);
    // A frame number from a ratio, truncated toward zero and held inside int (NaN gives 0).
    static int ToFrame(double value);
};
}
