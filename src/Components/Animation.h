#pragma once

#include "Components/AnimationState.h"
#include "Components/Component.h"
#include "System/Event/EventListener.h"
#include "System/Graphics/PendingNames.h"
#include "System/Math/Mat4x4.h"

#include <atomic>
#include <string>
#include <vector>

namespace OrvaneEngine
{
class EventManager;
class Graphics;
class Mesh;
class MeshRenderer;
class Model;
class ResourceReadyEvent;

// Plays the named clips of a skinned model on the object that stands for the whole model;
// each mesh is drawn by the MeshRenderer of the child named after it, which this poses.
// Two states play at once, the current one and a blend one, mixed per bone.
class Animation : public Component
{
public:
    Animation() = default;
    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;

    // No model, both states fresh, no renderer; listens to the owner's announcements.
    void Initialize() override;
    // Stops listening.
    void Destroy() override;
    json Serialize() const override;
    // The model (bound, or awaited by name) and the current state; the blend state and
    // the weights are not part of the record.
    void Deserialize(const json& record) override;

    // Weights for the model's bones (blend 0) and its meshes; a model with clips selects
    // the first by name, one without clips resets both states. Null keeps the model.
    void SetAnimationModel(Model* model);
    // The loaded model of that name, weights and meshes only; nothing when none is loaded.
    void SetAnimationModel(const std::string& name);
    Model* GetAnimationModel() const { return m_model; }
    std::string GetAnimationModelName() const;
    // Stores the pointer, nothing else.
    void SetGraphics(Graphics* system) { m_graphics = system; }
    Graphics* GetGraphics() const { return m_graphics; }

    // An unknown clip changes nothing. The three floats are not used.
    void PlayAnimation(const std::string& clip, float = 0, float = 0, float = 0, bool loop = false);
    // An unknown clip still starts the state, with the frames and duration it had.
    void BlendAnimation(const std::string& clip, float = 0, float = 0, float = 0, bool loop = false);
    void PlayAnimationAtFrame(const std::string& clip, unsigned frame, bool frameByFrame);
    void PlayAnimationEditor(const std::string& clip) { PlayAnimation(clip, 0, 0, 0, true); }
    // Select a clip without starting it.
    void SetCurrentAnimation(const std::string& clip, float startTime);
    void SetBlendAnimation(std::string clip, float startTime);
    // The clip data of the state's own clip again; the argument is not used.
    void RefreshAnimationData(const std::string& = {});
    void RefreshBlendAnimationData(const std::string& = {});
    void SetNextAnimation(const std::string& clip);
    void BlendNextAnimation(const std::string& clip);
    void EnableLooping() { m_current.Loop = true; }
    void DisableLooping() { m_current.Loop = false; }
    void Start() { m_current.Play = true; }
    // Both states back to time 0, stopped.
    void Stop();
    void Pause() {}
    void Unpause() {}
    void SetSpeed(float speed) { m_current.Speed = speed; }
    float GetSpeed() const { return m_current.Speed; }
    bool IsPlaying() const { return m_current.Play; }
    float GetAnimationTime() const { return m_current.Time; }
    float GetDuration() const { return m_current.Duration; }
    unsigned GetCurrentFrame() const { return static_cast<unsigned>(m_current.CurrentFrame); }
    unsigned GetBlendCurrentFrame() const { return static_cast<unsigned>(m_blend.CurrentFrame); }
    const std::string& GetCurrentAnimation() const { return m_current.CurrentAnimation; }
    // Current 1 - x and blend x for the bone (every bone for the empty name).
    void SetBlendWeight(const std::string& bone, float x);

    const AnimationState& GetCurrentState() const { return m_current; }
    const AnimationState& GetBlendState() const { return m_blend; }
    const PendingNames& GetPendingNames() const { return m_pending; }

    // Advances both states and poses every child renderer of the model's meshes. On a
    // worker, one animation per task; a pose that fails leaves every renderer as it was,
    // with one line.
    void Update(float dt);
    // How many times Update has run.
    unsigned GetUpdateCount() const { return m_updates.load(std::memory_order_relaxed); }

    // On the owner's manager: binds the awaited model once it is announced.
    void HandleResourceReadyEvent(ResourceReadyEvent* event);

private:
    // The handler is listed once on the owner's manager, however often this is asked.
    void Listen();
    // The weights both states start a model with: every bone 1 in current, 0 in blend.
    void InitWeights(const Model& model);

    Model* m_model = nullptr;
    AnimationState m_current;
    AnimationState m_blend;
    std::vector<Mesh*> m_meshes;
    Graphics* m_graphics = nullptr;
    EventListener m_listener;
    PendingNames m_pending;
    EventManager* m_listenedTo = nullptr;
    // The renderers one update poses, filled before any is changed.
    std::vector<std::pair<MeshRenderer*, std::vector<Mat4x4>>> m_poses;
    std::atomic<unsigned> m_updates{0};
};
}
