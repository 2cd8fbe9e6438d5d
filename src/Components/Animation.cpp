/*
 * Plays clips of a skinned model in two states and turns them into bone transforms for the
 * renderers of the owner's children. A model is bound directly, by name, or later through a ready
 * event when Deserialize had to leave its name in m_pending; binding fills both states' bone
 * weights and the mesh list. Update then advances the states, collects the poses in m_poses and
 * only afterwards hands them to the renderers. Name lookups go through m_graphics, and the ready
 * event arrives only once Listen has found the owner's event manager.
 */
#include "Components/Animation.h"

#include "Components/Mesh.h"
#include "Components/MeshRenderer.h"
#include "Components/PlaceholderEntry.h"
#include "Core/GuardedGroup.h"
#include "Core/JsonRead.h"
#include "System/Event/ResourceEvents.h"
#include "System/GameObjects/GameObjectFactory.h"
#include "System/Graphics/Graphics.h"
#include "System/Graphics/Model.h"
#include "System/Graphics/ResourceManager.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <iostream>
#include <limits>
#include <typeinfo>

namespace OrvaneEngine
{
void Animation::Initialize()
{
    Listen();
    m_model = nullptr;
    // A slot handed out again keeps nothing of the animation it held.
    m_current = AnimationState();
    m_blend = AnimationState();
    m_meshes.clear();
    m_pending.Clear();
    m_graphics = nullptr;
}

void Animation::Destroy()
{
    if (m_listenedTo)
        m_listener.DeregisterFromManager(m_listenedTo);
    m_listener.Clear();
    m_listenedTo = nullptr;
}

void Animation::Listen()
{
    GameObject* owner = GetOwner();
    EventManager* events = owner ? owner->GetEventManager() : nullptr;
    // A repeated call for the same manager returns here, so the handler is not registered twice.
    // Without an owner or manager an earlier registration stays as it is.
    if (!events || events == m_listenedTo)
        return;
    Destroy();
    m_listenedTo = events;
    m_listener.Register(events, this, &Animation::HandleResourceReadyEvent);
}

void Animation::InitWeights(const Model& model)
{
    m_current.InitBoneWeights(model);
    m_blend.InitBoneWeights(model);
    // InitBoneWeights gives new bones 1 and keeps existing entries, so the current state keeps
    // weights set earlier for bones of the same name, while the blend state is forced to 0 for
    // every entry.
    m_blend.SetBoneWeight("", 0.0f);
}

void Animation::SetAnimationModel(Model* model)
{
    if (model)
    {
        m_model = model;
        InitWeights(*model);
        m_meshes = model->GetMesh();
    }
    if (!m_model || !m_model->HasAnimations())
        return;
    if (m_model->GetAnimation().clips.empty())
    {
        m_current.Reset();
        m_blend.Reset();
        InitWeights(*m_model);
        return;
    }
    // The name comes first because RefreshAnimationData looks the clip up by it. Time and Play are
    // left alone, so this does not start playback.
    m_current.CurrentAnimation = m_model->GetAnimation().clips.begin()->first;
    RefreshAnimationData();
}

void Animation::SetAnimationModel(const std::string& name)
{
    ResourceManager* resources = m_graphics ? m_graphics->GetResourceManager() : nullptr;
    Model* model = resources ? resources->GetResource<Model>(name) : nullptr;
    if (!model)
        return;
    m_model = model;
    InitWeights(*model);
    m_meshes = model->GetMesh();
}

std::string Animation::GetAnimationModelName() const
{
    return m_model ? m_model->GetName() : std::string();
}

void Animation::PlayAnimation(const std::string& clip, float, float, float, bool loop)
{
    const AnimationData* data = AnimationState::FindClip(m_model, clip);
    if (!data)
        return;
    m_current.TakeClipData(*data, true);
    m_current.Begin(clip, loop);
    // Begin leaves the transition fields alone; a clip queued earlier would otherwise take over
    // when this one ends.
    m_current.Transition = false;
    m_current.NextAnimation.clear();
}

void Animation::BlendAnimation(const std::string& clip, float, float, float, bool loop)
{
    if (!m_model)
        return;
    m_blend.Transition = false;
    if (const AnimationData* data = AnimationState::FindClip(m_model, clip))
        m_blend.TakeClipData(*data, true);
    m_blend.Begin(clip, loop);
}

void Animation::PlayAnimationAtFrame(const std::string& clip, unsigned frame, bool frameByFrame)
{
    if (!m_model)
        return;
    if (const AnimationData* data = AnimationState::FindClip(m_model, clip))
        m_current.TakeClipData(*data, false);
    m_current.Loop = false;
    m_current.CurrentAnimation = clip;
    // ToFrame takes the number as a double and caps it, so an unsigned value above the int range
    // becomes the largest int rather than a negative frame.
    m_current.CurrentFrame = AnimationState::ToFrame(frame);
    m_current.Play = true;
    m_current.FrameByFrame = frameByFrame;
    if (!m_current.HasExtent())
    {
        m_current.Time = 0;
        m_current.CurrentFrame = 0;
        return;
    }
    // Puts the time at the same fraction of the clip as the frame: frame 15 with EndFrame 30 and
    // Duration 2 gives Time 1. The division is done in double, since two ints would give 0 here.
    m_current.Time =
        static_cast<float>(static_cast<double>(m_current.CurrentFrame) / m_current.EndFrame * m_current.Duration);
}

void Animation::SetCurrentAnimation(const std::string& clip, float startTime)
{
    m_current.StartTime = startTime;
    m_current.CurrentAnimation = clip;
    RefreshAnimationData();
}

void Animation::SetBlendAnimation(std::string clip, float startTime)
{
    m_blend.StartTime = startTime;
    m_blend.CurrentAnimation = std::move(clip);
    RefreshBlendAnimationData();
}

void Animation::RefreshAnimationData(const std::string&)
{
    if (const AnimationData* data = AnimationState::FindClip(m_model, m_current.CurrentAnimation))
        m_current.TakeClipData(*data, true);
}

void Animation::RefreshBlendAnimationData(const std::string&)
{
    if (const AnimationData* data = AnimationState::FindClip(m_model, m_blend.CurrentAnimation))
        m_blend.TakeClipData(*data, true);
}

void Animation::SetNextAnimation(const std::string& clip)
{
    m_current.NextAnimation = clip;
    m_current.Transition = true;
}

void Animation::BlendNextAnimation(const std::string& clip)
{
    m_blend.NextAnimation = clip;
    m_blend.Transition = true;
}

void Animation::Stop()
{
    for (AnimationState* state : {&m_current, &m_blend})
    {
        state->Time = 0;
        state->Play = false;
    }
}

void Animation::SetBlendWeight(const std::string& bone, float x)
{
    m_current.SetBoneWeight(bone, 1.0f - x);
    m_blend.SetBoneWeight(bone, x);
}

void Animation::Update(float dt)
{
    // Counted before the early returns, so calls that do nothing count too. Relaxed order is
    // enough because the counter orders no other data.
    m_updates.fetch_add(1, std::memory_order_relaxed);
    if (!m_model || !m_current.Play)
        return;
    m_current.Advance(dt, m_model);
    // Because of the return above, the blend state moves only while the current one plays.
    if (m_blend.Play)
        m_blend.Advance(dt, m_model);

    GameObject* owner = GetOwner();
    // Looked up after Advance, which may have switched CurrentAnimation to the next clip.
    const AnimationData* clip = AnimationState::FindClip(m_model, m_current.CurrentAnimation);
    if (!owner || !clip)
        return;
    const AnimationData* blendClip = AnimationState::FindClip(m_model, m_blend.CurrentAnimation);
    static const AnimationData kNoClip;
    const AnimationData& blendData = blendClip ? *blendClip : kNoClip;
    const float timeA = m_current.PoseTime();
    // NaN tells BoneTransform there is nothing to mix: a blend state with no clip length.
    const float timeB = m_blend.HasExtent() ? m_blend.PoseTime() : std::numeric_limits<float>::quiet_NaN();

    // Read in place: the names are fixed once the model is ready, and a pose pass allocates
    // nothing before its first bone transform.
    const std::vector<std::string>& names = m_model->GetMeshList();
    // Meshes and names are paired by index; the shorter list sets the bound, so neither is read
    // past its end.
    const std::size_t n = std::min(m_meshes.size(), names.size());
    m_poses.clear();
    try
    {
        for (std::size_t i = 0; i < n; ++i)
        {
            // A model announced before its meshes were finished lists them as null.
            const Mesh* mesh = m_meshes[i];
            GameObject* child = mesh ? owner->GetChild(names[i]) : nullptr;
            MeshRenderer* renderer = child ? child->GetComponent<MeshRenderer>() : nullptr;
            if (!renderer || !renderer->GetMesh())
                continue;
            // Results are only collected here. If BoneTransform throws on the third mesh, the
            // first two renderers have not been touched and keep their earlier transforms.
            m_poses.emplace_back(renderer, mesh->BoneTransform(*m_model, timeA, *clip, m_current.BoneWeights, timeB,
                                                               blendData, m_blend.BoneWeights));
        }
    }
    catch (const std::exception& e)
    {
        std::cout << "Animation Error : " << owner->GetName() << " : " << e.what() << std::endl;
        m_poses.clear();
        return;
    }
    for (auto& [renderer, bones] : m_poses)
        renderer->GetAnimationTransforms() = std::move(bones);
    m_poses.clear();
}

void Animation::HandleResourceReadyEvent(ResourceReadyEvent* event)
{
    Resource* resource = event->GetResource();
    // The exact type is compared, so a class derived from Model is not accepted, and the
    // static_cast below relies on this check. A model not awaited by name is ignored.
    if (!resource || typeid(*resource) != typeid(Model) || !m_pending.Contains(resource->GetName()))
        return;
    Model* model = static_cast<Model*>(resource);
    m_pending.Remove(model->GetName());
    m_current.InitBoneWeights(*model);
    m_blend.InitBoneWeights(*model);
    // InitBoneWeights keeps entries that exist, so both maps are set outright: weights from an
    // earlier blend do not carry over to the awaited model.
    m_current.SetBoneWeight("", 1.0f);
    m_blend.SetBoneWeight("", 0.0f);
    SetAnimationModel(model);
}

json Animation::Serialize() const
{
    const AnimationState& s = m_current;
    json record = json::object();
    // A model still awaited keeps its name in the file.
    record["ModelName"] = m_model ? m_model->GetName() : m_pending.IsEmpty() ? std::string() : m_pending.GetNames().front();
    record["StartTime"] = s.StartTime;
    record["Time"] = s.Time;
    record["Duration"] = s.Duration;
    record["Speed"] = s.Speed;
    record["StartFrame"] = s.StartFrame;
    record["CurrentFrame"] = s.CurrentFrame;
    record["EndFrame"] = s.EndFrame;
    record["CurrentAnimation"] = s.CurrentAnimation;
    record["NextAnimation"] = s.NextAnimation;
    record["Transition"] = s.Transition;
    record["Loop"] = s.Loop;
    record["Play"] = s.Play;
    record["FrameByFrame"] = s.FrameByFrame;
    return record;
}

void Animation::Deserialize(const json& record)
{
    if (IsPlaceholderEntry(record))
    {
        // What a component added in the engine was saved as before it had fields.
        Graphics* graphics = m_graphics;
        Initialize();
        m_graphics = graphics;
        return;
    }
    const std::string name = ReadValue<std::string>(record, "ModelName");
    ResourceManager* resources = m_graphics ? m_graphics->GetResourceManager() : nullptr;
    if (Model* model = resources ? resources->GetResource<Model>(name) : nullptr)
        SetAnimationModel(model);
    else if (!name.empty())
    {
        // Await needs both the resources and the owner. Without them the name is only noted, which
        // is enough for Serialize to write it back and for the ready event to match it.
        if (resources && GetOwner())
            m_pending.Await(*resources, GetOwner(), name);
        else
            m_pending.Add(name);
    }

    // Copied after the model is bound, so the copy carries the bone weights, and the record's clip
    // and frames then replace the first clip that binding chose. m_current changes only when the
    // whole record has been read.
    AnimationState s = m_current;
    s.StartTime = ReadFloat(record, "StartTime");
    s.Time = ReadFloat(record, "Time");
    s.Duration = ReadFloat(record, "Duration");
    s.StartFrame = ReadValue<int>(record, "StartFrame");
    s.CurrentFrame = ReadValue<int>(record, "CurrentFrame");
    s.EndFrame = ReadValue<int>(record, "EndFrame");
    s.CurrentAnimation = ReadValue<std::string>(record, "CurrentAnimation");
    s.NextAnimation = ReadValue<std::string>(record, "NextAnimation");
    s.Transition = ReadValue<bool>(record, "Transition");
    s.Loop = ReadValue<bool>(record, "Loop");
    s.Play = ReadValue<bool>(record, "Play");
    ReadGuardedGroup(
        [&] {
            // Both values are read before either is assigned, so a read that throws leaves neither
            // half applied; the second function sets the pair to its defaults.
            const bool frameByFrame = ReadValue<bool>(record, "FrameByFrame");
            s.Speed = ReadFloat(record, "Speed");
            s.FrameByFrame = frameByFrame;
        },
        [&] {
            s.FrameByFrame = false;
            s.Speed = 1.0f;
        });
    m_current = std::move(s);
    Listen();
}
}
