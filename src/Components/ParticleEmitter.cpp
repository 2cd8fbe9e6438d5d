/*
 * Emits particles into a fixed array and simulates them, with settings that come from setters or a
 * JSON record. A load reads the settings, sizes the array and binds textures by name; those not
 * yet loaded are filled in later by a resource-ready event. Each update moves the live particles,
 * files them with their depth into one list per camera, and only then writes births into dead
 * slots. The camera lists point into the array, so replacing the array means emptying them and
 * raising the shared generation counter.
 */
#include "Components/ParticleEmitter.h"

#include "Components/Camera.h"
#include "Components/PlaceholderEntry.h"
#include "Components/Transform.h"
#include "Core/Assert.h"
#include "Core/BuildKind.h"
#include "Core/GuardedGroup.h"
#include "Core/JsonRead.h"
#include "System/Event/EventManager.h"
#include "System/Event/ResourceEvents.h"
#include "System/GameObjects/GFactory.h"
#include "System/GameObjects/GameObject.h"
#include "System/GameObjects/GameObjectFactory.h"
#include "System/Graphics/Graphics.h"
#include "System/Graphics/ParticleSystem.h"
#include "System/Graphics/ResourceManager.h"
#include "System/Graphics/Texture.h"
#include "System/Math/Mat3x3.h"
#include "System/Math/OBB.h"
#include "System/Math/Random.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace OrvaneEngine
{
namespace
{
// Key("PEVelStep", 2, "_Lifetime") gives PEVelStep2_Lifetime; saving and loading must build their
// names alike.
std::string Key(const char* prefix, unsigned i, const char* suffix)
{
    return prefix + std::to_string(i) + suffix;
}

// A count the file gives, kept within what the engine allocates for, with one line when
// it is not.
template <typename T>
T Bounded(T value, T low, T high, const char* key)
{
    const T bounded = std::clamp(value, low, high);
    if (bounded != value)
        std::cout << "ParticleEmitter: \"" << key << "\" " << value << " is out of range, " << bounded
                  << " is used" << std::endl;
    return bounded;
}

// A count of 0 becomes 1, so the list is never left empty here. Growing adds steps with time 0 and
// a default value at the end, shrinking drops the last ones.
template <typename T>
void Resize(std::vector<Particle::Step<T>>& steps, unsigned& count, unsigned value)
{
    count = value == 0 ? 1 : value;
    steps.resize(count);
}

template <typename Steps>
bool InRange(const Steps& steps, int index)
{
    // A negative index turns into a huge unsigned number (-1 becomes 4294967295), so one
    // comparison rejects both ends.
    return static_cast<unsigned>(index) < steps.size();
}

template <typename T>
void WriteSteps(json& record, const std::vector<Particle::Step<T>>& steps, unsigned count, const char* prefix,
                const char* valueKey)
{
    if (count < 2)
        return;
    // Both limits are needed, since removing a step shortens the list and leaves the count as it
    // was.
    for (unsigned i = 0; i < count && i < steps.size(); ++i)
    {
        record[Key(prefix, i, "_Lifetime")] = steps[i].time;
        record[Key(prefix, i, valueKey)] = steps[i].value;
    }
}

// Steps i = 0 .. count - 1 in file order; their keys are required.
template <typename T, typename Read>
void ReadSteps(const json& record, std::vector<Particle::Step<T>>& steps, unsigned count, const char* prefix,
               const char* valueKey, Read read)
{
    for (unsigned i = 0; i < count; ++i)
    {
        const std::string time = Key(prefix, i, "_Lifetime"), value = Key(prefix, i, valueKey);
        steps.push_back({ReadFloat(record, time.c_str()), read(record, value.c_str())});
    }
}

// A unit vector, or zero for the zero vector.
Vec3 Direction(const Vec3& v)
{
    const float length = v.Length();
    // An infinite or NaN length gives zero as well, so the division cannot put a NaN into a
    // position or a force direction.
    return length > 0.0f && std::isfinite(length) ? v / length : Vec3(0, 0, 0);
}
}

// The counter has to exist before ResetSettings, which raises it through Reset.
ParticleEmitter::ParticleEmitter() : m_generation(std::make_shared<std::atomic<unsigned>>(0u))
{
    ResetSettings();
}

ParticleEmitter::~ParticleEmitter()
{
    // The listener leaves its managers itself, even one that went first.
    ++*m_generation;
}

void ParticleEmitter::ResetSettings()
{
    m_type = SPHERE;
    m_radius = 1.0f;
    m_boxSize = Vec3(0, 0, 0);
    m_emitShell = m_localVelocity = m_localParticles = false;
    m_additive = true;
    m_velocityMin = Vec3(-2, -2, -2);
    m_velocityMax = Vec3(2, 2, 2);
    m_color = Vec4(1, 1, 1, 1);
    m_size = 1.0f;
    m_minRotation = m_maxRotation = m_rotationSpeed = m_force = 0.0f;
    m_minLifetime = m_maxLifetime = 5.0f;
    m_emissionRate = 100.0f;
    m_duration = 5.0f;
    m_looping = m_playOnStart = true;
    m_texture = nullptr;
    m_textureName.clear();
    m_textures.clear();
    m_awaited.clear();
    m_textureCount = 0;
    // Each list gets one step copied from the plain setting, so these lines must stay below the
    // assignments they read.
    m_velocitySteps = {{0.0f, {m_velocityMin, m_velocityMax}}};
    m_sizeSteps = {{0.0f, m_size}};
    m_colorSteps = {{0.0f, m_color}};
    m_rotationSteps = {{0.0f, m_rotationSpeed}};
    m_forceSteps = {{0.0f, m_force}};
    m_velocityCount = m_sizeCount = m_colorCount = m_rotationCount = m_forceCount = 1;
    m_maxParticles = 500;
    Reset(m_maxParticles);
    // A never loaded emitter starts as a load leaves it.
    m_cursor = m_particles.size();
    m_playing = m_playOnStart;
    m_remaining = m_duration;
}

// Replaces the whole array with dead particles. The storage may move, so pointers into it are no
// longer valid: the counter goes up and the camera lists are emptied. Callers keep the count at 0
// or more, because a negative one would turn into an enormous size.
void ParticleEmitter::Reset(int maxParticles)
{
    ++*m_generation;
    m_maxParticles = maxParticles;
    m_particles.assign(static_cast<std::size_t>(maxParticles), Particle());
    m_particles.shrink_to_fit();
    m_cursor = 0;
    for (auto& [id, list] : m_cameraLists)
        list.clear();
}

void ParticleEmitter::KillParticles()
{
    for (Particle& particle : m_particles)
        particle.alive = false;
}

void ParticleEmitter::Initialize()
{
    KillParticles();
}

void ParticleEmitter::Destroy()
{
    ClearParticles();
    Unsubscribe();
}

void ParticleEmitter::ClearParticles()
{
    ++*m_generation;
    KillParticles();
    m_cameraLists.clear();
}

void ParticleEmitter::Subscribe(GameObject* owner)
{
    m_ready.Listen(owner, this, &ParticleEmitter::HandleResourceReadyEvent);
}

void ParticleEmitter::Unsubscribe()
{
    m_ready.Stop();
}

// ---------------------------------------------------------------------------------------
// Settings

void ParticleEmitter::SetVelocityMin(const Vec3& velocity)
{
    m_velocityMin = velocity;
    if (!m_velocitySteps.empty())
        m_velocitySteps.front().value.first = velocity;
}

void ParticleEmitter::SetVelocityMax(const Vec3& velocity)
{
    m_velocityMax = velocity;
    if (!m_velocitySteps.empty())
        m_velocitySteps.front().value.second = velocity;
}

// Births take the plain size, while keyframes start from the first step. Both are set together, or
// a particle born at size 1 under keyframes starting at 2 would jump. The list can be empty once
// its steps were removed.
void ParticleEmitter::SetSize(float size)
{
    m_size = size;
    if (!m_sizeSteps.empty())
        m_sizeSteps.front().value = size;
}

void ParticleEmitter::SetColor(const Vec4& color)
{
    m_color = color;
    if (!m_colorSteps.empty())
        m_colorSteps.front().value = color;
}

void ParticleEmitter::SetMaxParticles(int count)
{
    Reset(std::clamp(count, 0, kMaxParticles));
}

void ParticleEmitter::SetTexture(const Texture* texture)
{
    m_texture = texture;
    m_textureName = texture ? texture->GetName() : std::string();
    if (m_textures.empty())
    {
        m_textures.resize(1);
        m_awaited.resize(1);
    }
    m_textures.front() = texture;
    // The entry stops waiting, otherwise a late event for its old name would replace the texture
    // just set.
    m_awaited.front().clear();
}

// The keyframe search in Particle::Update needs rising times. std::sort does not keep the order of
// equal elements, so two steps at the same time may swap.
template <typename Step>
void ParticleEmitter::SortSteps(std::vector<Step>& steps)
{
    std::sort(steps.begin(), steps.end());
}

// Live particles hold the address of the list, not of its steps, so an edit reaches them at their
// next update even if the vector reallocates.
void ParticleEmitter::AddVelocityStep(float time, const Particle::VelocityRange& range)
{
    m_velocitySteps.push_back({time, range});
    SortSteps(m_velocitySteps);
}

void ParticleEmitter::AddSizeStep(float time, float size)
{
    m_sizeSteps.push_back({time, size});
    SortSteps(m_sizeSteps);
}

void ParticleEmitter::AddColorStep(float time, const Vec4& color)
{
    m_colorSteps.push_back({time, color});
    SortSteps(m_colorSteps);
}

// The index holds only until the sort: with times 0, 0.5 and 1, moving step 1 to 1.5 makes it step
// 2.
void ParticleEmitter::ModifyVelocityStep(int index, float time, const Particle::VelocityRange& range)
{
    if (!InRange(m_velocitySteps, index))
        return;
    m_velocitySteps[index] = {time, range};
    SortSteps(m_velocitySteps);
}

void ParticleEmitter::ModifySizeStep(int index, float time, float size)
{
    if (!InRange(m_sizeSteps, index))
        return;
    m_sizeSteps[index] = {time, size};
    SortSteps(m_sizeSteps);
}

void ParticleEmitter::ModifyColorStep(int index, float time, const Vec4& color)
{
    if (!InRange(m_colorSteps, index))
        return;
    m_colorSteps[index] = {time, color};
    SortSteps(m_colorSteps);
}

void ParticleEmitter::RemoveVelocityStep(int index)
{
    if (InRange(m_velocitySteps, index))
        m_velocitySteps.erase(m_velocitySteps.begin() + index);
}

void ParticleEmitter::RemoveSizeStep(int index)
{
    if (InRange(m_sizeSteps, index))
        m_sizeSteps.erase(m_sizeSteps.begin() + index);
}

void ParticleEmitter::RemoveColorStep(int index)
{
    if (InRange(m_colorSteps, index))
        m_colorSteps.erase(m_colorSteps.begin() + index);
}

void ParticleEmitter::SetVelocityCount(unsigned count) { Resize(m_velocitySteps, m_velocityCount, count); }
void ParticleEmitter::SetSizeCount(unsigned count) { Resize(m_sizeSteps, m_sizeCount, count); }
void ParticleEmitter::SetColorCount(unsigned count) { Resize(m_colorSteps, m_colorCount, count); }
void ParticleEmitter::SetRotationCount(unsigned count) { Resize(m_rotationSteps, m_rotationCount, count); }

// A count of 0 becomes 1. Entries below the new count keep their texture and awaited name; added
// ones start with neither.
void ParticleEmitter::SetTextureCount(unsigned count)
{
    m_textureCount = std::clamp(count, 1u, kMaxTextureCount);
    m_textures.resize(m_textureCount);
    m_awaited.resize(m_textureCount);
}

// Restarts the countdown of a non-looping emitter; live particles and the time gathered towards
// the next birth are kept.
void ParticleEmitter::Play()
{
    m_playing = true;
    m_remaining = m_duration;
}

// ---------------------------------------------------------------------------------------
// Saving and loading

json ParticleEmitter::Serialize() const
{
    json r = json::object();
    r["PERadius"] = m_radius;
    r["PEBoxSize"] = m_boxSize;
    r["PEEmitterType"] = static_cast<int>(m_type);
    r["PEVelocityMin"] = m_velocityMin;
    r["PEEmitShell"] = m_emitShell;
    r["PELocalVel"] = m_localVelocity;
    r["PEVelocityMax"] = m_velocityMax;
    r["PEColor"] = m_color;
    r["PESize"] = m_size;
    r["PEMinRotation"] = m_minRotation;
    r["PEMaxRotation"] = m_maxRotation;
    r["PERotationSpeed"] = m_rotationSpeed;
    r["PEMinLifetime"] = m_minLifetime;
    r["PEMaxLifetime"] = m_maxLifetime;
    r["PEMaxParticles"] = m_maxParticles;
    r["PEEmissionRate"] = m_emissionRate;
    r["PEVelSteps"] = m_velocityCount;
    r["PESizeSteps"] = m_sizeCount;
    r["PEColorSteps"] = m_colorCount;
    r["PEForceSteps"] = m_forceCount;
    r["PERotationSteps"] = m_rotationCount;
    r["PEDuration"] = m_duration;
    r["PELoop"] = m_looping;
    r["PEPlayOnStart"] = m_playOnStart;
    r["PETexture"] = m_textureName;
    r["PETextureCount"] = m_textureCount;
    r["Force"] = m_force;
    r["AdditiveBlending"] = m_additive;
    r["LocalParticle"] = m_localParticles;

    if (m_velocityCount > 1)
        for (unsigned i = 0; i < m_velocityCount && i < m_velocitySteps.size(); ++i)
        {
            r[Key("PEVelStep", i, "_Lifetime")] = m_velocitySteps[i].time;
            r[Key("PEVelStep", i, "_VelocityMin")] = m_velocitySteps[i].value.first;
            r[Key("PEVelStep", i, "_VelocityMax")] = m_velocitySteps[i].value.second;
        }
    WriteSteps(r, m_sizeSteps, m_sizeCount, "PESizeStep", "_Size");
    WriteSteps(r, m_colorSteps, m_colorCount, "PEColorStep", "_Color");
    WriteSteps(r, m_rotationSteps, m_rotationCount, "PERotationStep", "_RotationSpeed");
    WriteSteps(r, m_forceSteps, m_forceCount, "PEForceStep", "_Force");

    if (m_textures.size() >= 2)
        for (unsigned i = 0; i < m_textureCount && i < m_textures.size(); ++i)
        {
            // An entry still waiting keeps its name, or the next load would lose it.
            std::string name = m_textures[i] ? m_textures[i]->GetName() : m_awaited[i];
            r[Key("PERdmTexture", i, "")] = name.empty() ? "Nothing" : name;
        }
    return r;
}

void ParticleEmitter::Deserialize(const json& record)
{
    // Subscribed first: a read that fails still leaves a working emitter.
    Subscribe(GetOwner());
    try
    {
        ReadSettings(record);
    }
    catch (...)
    {
        // Reading begins by clearing the waits, so the names held at this point, old or new, must
        // be looked up again before the exception goes on.
        ResolveTextures(GetOwner());
        throw;
    }
    ResolveTextures(GetOwner());
}

// Reads the settings on the calling thread and posts the rest to the main thread, where the
// emitter and its owner must still exist. Without an object list it is a plain Deserialize.
void ParticleEmitter::DeserializeAsync(const json& record, GFactory* objects)
{
    if (!objects)
        return Deserialize(record);
    GameObject* owner = &objects->at(GetAttachedGOID());
    // The owner's manager and the resource manager's waiting lists belong to the main thread.
    GameObjectFactory* factory = owner->GetGameObjectFactory();
    auto finish = [this, owner] {
        Subscribe(owner);
        ResolveTextures(owner);
    };
    try
    {
        ReadSettings(record);
    }
    catch (...)
    {
        if (factory)
            factory->PostToMainThread(finish);
        throw;
    }
    if (factory)
        factory->PostToMainThread(finish);
}

// The order matters: a placeholder record ends in the defaults, and the plain settings come before
// the steps, which fall back on them. Keys read outside a guarded group are required. Inside one,
// a failed read runs the second function instead, for the group as a whole.
void ParticleEmitter::ReadSettings(const json& r)
{
    m_pending.Clear();
    m_cameraLists.clear();
    m_accumulator = 0.0f;
    if (IsPlaceholderEntry(r))
        return ResetSettings();

    m_type = static_cast<EMITTER_TYPE>(ReadValue<int>(r, "PEEmitterType"));
    ReadGuardedGroup(
        [&] {
            const Vec3 low = ReadValue<Vec3>(r, "PEVelocityMin"), high = ReadValue<Vec3>(r, "PEVelocityMax");
            m_velocityMin = low;
            m_velocityMax = high;
        },
        [&] {
            m_velocityMin = Vec3(-2, -2, -2);
            m_velocityMax = Vec3(2, 2, 2);
        });
    m_color = ReadValue<Vec4>(r, "PEColor");
    m_size = ReadFloat(r, "PESize");
    m_minLifetime = ReadFloat(r, "PEMinLifetime");
    m_maxLifetime = ReadFloat(r, "PEMaxLifetime");
    // This builds the array too, so live particles from before the load are gone from here on. A
    // count of -5 becomes 0 with one line on the console.
    Reset(Bounded(ReadValue<int>(r, "PEMaxParticles"), 0, kMaxParticlesInFile, "PEMaxParticles"));
    m_emissionRate = ReadFloat(r, "PEEmissionRate");
    m_velocityCount = ReadValue<unsigned>(r, "PEVelSteps");
    m_sizeCount = ReadValue<unsigned>(r, "PESizeSteps");
    m_colorCount = ReadValue<unsigned>(r, "PEColorSteps");
    m_playOnStart = ReadValue<bool>(r, "PEPlayOnStart");
    m_looping = ReadValue<bool>(r, "PELoop");
    m_duration = ReadFloat(r, "PEDuration");

    // Five values share one group: a file that lacks only PEBoxSize also gets rotation 0 and
    // radius 1.
    ReadGuardedGroup(
        [&] {
            const float speed = ReadFloat(r, "PERotationSpeed"), low = ReadFloat(r, "PEMinRotation"),
                        high = ReadFloat(r, "PEMaxRotation"), radius = ReadFloat(r, "PERadius");
            const Vec3 box = ReadValue<Vec3>(r, "PEBoxSize");
            m_rotationSpeed = speed;
            m_minRotation = low;
            m_maxRotation = high;
            m_radius = radius;
            m_boxSize = box;
        },
        [&] {
            m_rotationSpeed = m_minRotation = m_maxRotation = 0.0f;
            m_radius = 1.0f;
            m_boxSize = Vec3(1, 1, 1);
        });
    ReadGuardedGroup([&] { m_forceCount = ReadValue<unsigned>(r, "PEForceSteps"); }, [&] { m_forceCount = 1; });
    ReadGuardedGroup([&] { m_rotationCount = ReadValue<unsigned>(r, "PERotationSteps"); },
                     [&] { m_rotationCount = 1; });
    ReadGuardedGroup([&] { m_localVelocity = ReadValue<bool>(r, "PELocalVel"); }, [&] { m_localVelocity = false; });
    ReadGuardedGroup([&] { m_emitShell = ReadValue<bool>(r, "PEEmitShell"); }, [&] { m_emitShell = false; });
    ReadGuardedGroup([&] { m_force = ReadFloat(r, "Force"); }, [&] { m_force = 0.0f; });
    ReadGuardedGroup([&] { m_additive = ReadValue<bool>(r, "AdditiveBlending"); }, [&] { m_additive = true; });

    m_texture = nullptr;
    ReadGuardedGroup([&] { m_textureName = ReadValue<std::string>(r, "PETexture"); },
                     [&] { m_textureName.clear(); });
    m_textures.clear();
    m_awaited.clear();
    // Without a usable count the list gets one entry that waits for the main texture's name, so
    // that name has to be read first and the lists cleared above.
    ReadGuardedGroup(
        [&] {
            m_textureCount =
                Bounded(ReadValue<unsigned>(r, "PETextureCount"), 0u, kMaxTextureCount, "PETextureCount");
        },
        [&] {
            m_textureCount = 1;
            m_textures.push_back(nullptr);
            m_awaited.push_back(m_textureName);
        });
    m_playing = m_playOnStart;

    // A failed read below can leave the later lists empty; the setters and Particle::Update both
    // allow for that.
    m_velocitySteps.clear();
    m_sizeSteps.clear();
    m_colorSteps.clear();
    m_rotationSteps.clear();
    m_forceSteps.clear();
    ReadGuardedGroup([&] { m_localParticles = ReadValue<bool>(r, "LocalParticle"); },
                     [&] { m_localParticles = false; });

    // Velocity steps end quietly at the first one the file does not hold.
    if (m_velocityCount < 2)
        m_velocitySteps.push_back({0.0f, {m_velocityMin, m_velocityMax}});
    else
        for (unsigned i = 0; i < m_velocityCount; ++i)
        {
            Particle::Step<Particle::VelocityRange> step;
            // The step is added only when all three keys were read. A count of 4 with keys for
            // steps 0 and 1 gives a list of two, while m_velocityCount stays 4.
            const bool read = ReadGuardedGroup(
                [&] {
                    step.time = ReadFloat(r, Key("PEVelStep", i, "_Lifetime").c_str());
                    step.value.first = ReadValue<Vec3>(r, Key("PEVelStep", i, "_VelocityMin").c_str());
                    step.value.second = ReadValue<Vec3>(r, Key("PEVelStep", i, "_VelocityMax").c_str());
                },
                [] {});
            if (!read)
                break;
            m_velocitySteps.push_back(step);
        }
    auto readFloat = [](const json& record, const char* key) { return ReadFloat(record, key); };
    // Steps are taken without a sort, so the file has to hold them in rising time order.
    if (m_sizeCount < 2)
        m_sizeSteps.push_back({0.0f, m_size});
    else
        ReadSteps(r, m_sizeSteps, m_sizeCount, "PESizeStep", "_Size", readFloat);
    if (m_colorCount < 2)
        m_colorSteps.push_back({0.0f, m_color});
    else
        ReadSteps(r, m_colorSteps, m_colorCount, "PEColorStep", "_Color",
                  [](const json& record, const char* key) { return ReadValue<Vec4>(record, key); });
    if (m_rotationCount < 2)
        m_rotationSteps.push_back({0.0f, m_rotationSpeed});
    else
        ReadSteps(r, m_rotationSteps, m_rotationCount, "PERotationStep", "_RotationSpeed", readFloat);
    // With a count below two the force list stays empty and m_force holds for the whole life.
    if (m_forceCount > 1)
        ReadSteps(r, m_forceSteps, m_forceCount, "PEForceStep", "_Force", readFloat);

    if (m_textureCount > 1)
        for (unsigned i = 0; i < m_textureCount; ++i)
        {
            const auto found = r.find(Key("PERdmTexture", i, ""));
            // A missing or non-string name counts as no texture and does not end the load. One
            // entry is added per index either way, which keeps both lists equally long.
            std::string name = found != r.end() && found->is_string() ? found->get<std::string>() : std::string();
            m_textures.push_back(nullptr);
            m_awaited.push_back(name == "Nothing" ? std::string() : std::move(name));
        }

    KillParticles();
    m_accumulator = 0.0f;
    m_playing = m_playOnStart;
    m_remaining = m_duration;
}

void ParticleEmitter::ResolveTextures(GameObject* owner)
{
    // Without a resource manager the names stay in place for a later call. With one, only entries
    // that have a name and no texture are looked up, so a repeated call leaves bound ones alone.
    ResourceManager* resources = m_graphics ? m_graphics->GetResourceManager() : nullptr;
    if (!resources)
        return;
    auto bind = [&](const std::string& name) -> const Texture* {
        if (const Texture* texture = resources->GetResource<Texture>(name))
            return texture;
        if (owner)
            m_pending.Await(*resources, owner, name);
        return nullptr;
    };
    if (!m_texture && !m_textureName.empty())
        m_texture = bind(m_textureName);
    // A name left in m_awaited means that the entry is still unbound, so it is cleared on success.
    // m_textureName stays, because it is also what gets saved.
    for (std::size_t i = 0; i < m_textures.size(); ++i)
        if (!m_textures[i] && !m_awaited[i].empty())
            if ((m_textures[i] = bind(m_awaited[i])))
                m_awaited[i].clear();
}

void ParticleEmitter::HandleResourceReadyEvent(ResourceReadyEvent* event)
{
    const Resource* resource = event ? event->GetResource() : nullptr;
    if (!resource)
        return;
    const std::string name = resource->GetName();
    if (!m_pending.Remove(name))
        return;
    const Texture* texture = dynamic_cast<const Texture*>(resource);
    if (!texture)
        return;
    // Only the main texture's own name makes it the main texture; list entries waiting
    // for the name all take it.
    if (name == m_textureName)
        m_texture = texture;
    for (std::size_t i = 0; i < m_textures.size(); ++i)
        if (m_awaited[i] == name)
        {
            m_textures[i] = texture;
            m_awaited[i].clear();
        }
}

// ---------------------------------------------------------------------------------------
// Emission and simulation

void ParticleEmitter::Update(float dt)
{
    Advance(dt, 1.0f, true);
}

// Scales only the emission rate, not the time step: at a rate of 100, a percent of 0.5 stretches
// the birth interval from 0.01 to 0.02. Births use the main texture alone.
void ParticleEmitter::UpdateWithPercent(float dt, float percent)
{
    OE_ASSERT(percent <= 1);
    Advance(dt, percent, false);
}

// A particle keeps the id it was born with, so a texture that arrives later shows only on later
// births.
unsigned ParticleEmitter::TextureIdOf(const Texture* texture) const
{
    return texture ? texture->GetID() : ParticleSystem::GetWhiteTexture();
}

// Gives the birth point relative to the emitter's position, in world axes. Advance also normalises
// this offset to get the direction of the force.
Vec3 ParticleEmitter::BirthOffset(const Mat3x3& rotation) const
{
    // A radius that is not finite would make every draw NaN and the ball's loop endless.
    const float radius = std::isfinite(m_radius) ? m_radius : 0.0f;
    switch (m_type)
    {
    case SPHERE:
    {
        if (m_emitShell)
        {
            const Vec3 v(Particle::DrawBetween(-radius, radius), Particle::DrawBetween(-radius, radius),
                         Particle::DrawBetween(-radius, radius));
            return Direction(v) * radius;
        }
        // Uniform in the unit ball, then scaled: the same points as drawing in the ball of
        // the radius itself, without the overflow of squaring a huge one.
        Vec3 v;
        // Points of the cube outside the ball are thrown away. About 52 % (pi / 6) are kept, so it
        // takes about 1.9 tries on average.
        do
            v = Vec3(Particle::DrawBetween(-1, 1), Particle::DrawBetween(-1, 1), Particle::DrawBetween(-1, 1));
        while (v.LengthSqr() > 1.0f);
        return v * radius;
    }
    case BOX:
    {
        const Transform* transform = GetOwner()->GetComponent<Transform>();
        const Vec3 scale = transform->GetWorldScale();
        // These are half the edge lengths: a box size of 1 under a scale of 2 spans -2 to 2.
        const Vec3 h(m_boxSize.x * scale.x, m_boxSize.y * scale.y, m_boxSize.z * scale.z);
        Vec3 p;
        if (!m_emitShell)
            p = Vec3(Particle::DrawBetween(-h.x, h.x), Particle::DrawBetween(-h.y, h.y),
                     Particle::DrawBetween(-h.z, h.z));
        else
        {
            // One axis is drawn freely and the other two sit at an end, so the point lies on an
            // edge of the box. With half sizes 1, 2, 3 and axis 1, x is -1 or 1, y is between -2
            // and 2, and z is -3 or 3.
            const int axis = RandomInteger() % 3;
            float* c[3] = {&p.x, &p.y, &p.z};
            const float e[3] = {h.x, h.y, h.z};
            for (int a = 0; a < 3; ++a)
                *c[a] = a == axis ? Particle::DrawBetween(-e[a], e[a]) : (RandomFloat() > 0.5f ? e[a] : -e[a]);
        }
        return rotation * p;
    }
    case CIRCLE:
    {
        const float a = RandomFloat() - 0.5f, b = RandomFloat() - 0.5f;
        // The sign only flips the direction. Without the shell the distance is uniform, so births
        // are denser towards the centre.
        const float r = m_emitShell ? (RandomFloat() > 0.5f ? radius : -radius) : Particle::DrawBetween(-radius, radius);
        return Direction(rotation * Vec3(a, 0, b)) * r;
    }
    default:
        // Another type is born at the emitter's position and, with no direction, feels no force.
        return Vec3(0, 0, 0);
    }
}

// Does the work of both updates and needs an owner with a Transform. Births come last, so a new
// particle is neither aged nor listed for a camera until the next update.
void ParticleEmitter::Advance(float dt, float percent, bool fromList)
{
    for (auto& [id, list] : m_cameraLists)
        list.clear();
    GameObject* owner = GetOwner();
    const Transform* transform = owner ? owner->GetComponent<Transform>() : nullptr;
    OE_ASSERT(transform);
    const Vec3 origin = transform->GetWorldPosition();

    // The cameras once per update; each keeps a pointer to its list.
    m_cameras.clear();
    if (m_graphics)
        for (Camera& camera : *m_graphics->GetCameraList())
        {
            if (!camera.GetIfEnabled())
                continue;
            const Transform* eye = camera.GetOwner()->GetComponent<Transform>();
            if (!eye)
                continue;
            m_cameras.push_back({camera.GetComponentID(), eye->GetWorldPosition(), eye->GetRotationMatrix3().GetCol3(2), nullptr});
        }
    for (CameraView& view : m_cameras)
        view.list = &m_cameraLists[view.id];

    int live = 0;
    for (Particle& particle : m_particles)
    {
        if (!particle.alive)
            continue;
        particle.Update(dt);
        // A local particle stores its position relative to the emitter, so refreshing the origin
        // makes it follow. With the emitter at x = 10 and an offset of 1, it sits at 1 + 10, a
        // world one at 11 + 0.
        if (m_localParticles)
            particle.origin = origin;
        const Vec3 world = particle.position + particle.origin;
        for (const CameraView& view : m_cameras)
        {
            // This is the distance along the camera's forward axis, not the straight one.
            // Particles on or behind the camera plane get 0 or less and are not listed.
            const float depth = view.forward * (world - view.position);
            if (depth > 0.0f)
                view.list->emplace_back(depth, &particle);
        }
        ++live;
    }

    if (!m_playing)
        return;
    // The update in which the time runs out still emits, since m_playing was tested before.
    if (!m_looping)
    {
        m_remaining -= dt;
        if (m_remaining <= 0.0f)
            m_playing = false;
    }
    // A rate or percent of 0 gives an infinite interval, which the accumulator never exceeds.
    const float interval = 1.0f / (m_emissionRate * percent);
    m_accumulator += dt;
    if (!(m_accumulator > interval))
        return;
    // In float first: a huge dt or rate would overflow the integer.
    const float wanted = std::min(m_accumulator / interval, static_cast<float>(m_maxParticles - live));
    // A rate of 100 with 0.035 gathered wants 3.5, which is cut to 3; with 499 of 500 alive only 1
    // fits.
    const int births = wanted >= 1.0f ? static_cast<int>(std::min(wanted, float(m_particles.size()))) : 0;
    // Cleared even when nothing fits, so a full array does not save up a burst for later.
    m_accumulator = 0.0f;

    const Mat3x3 rotation = transform->GetRotationMatrix3();
    const std::size_t size = m_particles.size();
    for (int b = 0; b < births; ++b)
    {
        const float lifetime = Particle::DrawBetween(m_minLifetime, m_maxLifetime);
        const float angle = Particle::DrawBetween(m_minRotation, m_maxRotation);
        const Vec3 offset = BirthOffset(rotation);
        Vec3 velocity;
        // One statement per draw fixes the order z, y, x; as constructor arguments the order would
        // be unspecified.
        velocity.z = Particle::DrawBetween(m_velocityMin.z, m_velocityMax.z);
        velocity.y = Particle::DrawBetween(m_velocityMin.y, m_velocityMax.y);
        velocity.x = Particle::DrawBetween(m_velocityMin.x, m_velocityMax.x);
        // Turned once, at birth: a later rotation of the emitter does not bend the path.
        if (m_localVelocity)
            velocity = rotation * velocity;
        // The index relies on RandomIntegerRange leaving out its upper bound, as the size itself
        // would be past the end.
        const Texture* texture =
            fromList && m_textures.size() > 1
                ? m_textures[static_cast<std::size_t>(RandomIntegerRange(0, static_cast<int>(m_textures.size())))]
                : m_texture;

        // Slots are used as a ring. If the one at the cursor is alive, the search runs to the end
        // and then from 0 up to the cursor: with size 5, cursor 3 and slots 3 and 4 alive, slot 0
        // is tried next.
        std::size_t slot = m_cursor;
        if (!(slot < size && !m_particles[slot].alive))
        {
            slot = size;
            for (std::size_t i = m_cursor; i < size && slot == size; ++i)
                if (!m_particles[i].alive)
                    slot = i;
            // The cursor can equal the size, as after ResetSettings; the loop above is then empty
            // and this one covers the whole array.
            for (std::size_t i = 0; i < std::min(m_cursor, size) && slot == size; ++i)
                if (!m_particles[i].alive)
                    slot = i;
            if (slot == size)
                break;
        }
        // The slot is overwritten whole, which also puts age back to 0. The step lists are passed
        // by address, so the emitter must stay where it is in memory while its particles live. A
        // zero offset gives a zero direction, and the force then has no effect.
        m_particles[slot] = Particle(m_localParticles ? offset : origin + offset, m_color, angle, m_rotationSpeed,
                                     lifetime, velocity, &m_velocitySteps, &m_sizeSteps, &m_colorSteps,
                                     &m_rotationSteps, TextureIdOf(texture), Direction(offset), m_force,
                                     &m_forceSteps, Vec3(0, 0, 0), m_size);
        m_cursor = slot + 1 == size ? 0 : slot + 1;
    }
}

// Outlines spheres and boxes only; a circle emitter draws nothing. A missing Transform is accepted
// here, while Advance asserts on it.
void ParticleEmitter::DebugDraw(Graphics* graphics)
{
    if (IsGameBuild() || !graphics || !GetOwner())
        return;
    const Transform* transform = GetOwner()->GetComponent<Transform>();
    if (!transform)
        return;
    const Vec3 green(0, 1, 0);
    if (m_type == SPHERE)
        graphics->Draw3DCircle(transform->GetWorldPosition(), m_radius, 12, green, 360.0f, false);
    else if (m_type == BOX)
    {
        const Vec3 scale = transform->GetWorldScale();
        OBB box;
        box.SetPosition(transform->GetWorldPosition());
        box.SetScale(Vec3(scale.x * m_boxSize.x, scale.y * m_boxSize.y, scale.z * m_boxSize.z));
        box.SetRotation(transform->GetRotationMatrix3());
        graphics->DrawDebugCube(box.GetEdgePoints(), green, false, false, false);
    }
}
}
