#pragma once

#include "Components/Component.h"
#include "Components/ReadyListener.h"
#include "Components/Particle.h"
#include "System/Event/EventListener.h"
#include "System/Graphics/PendingNames.h"
#include "System/Math/Vec3.h"
#include "System/Math/Vec4.h"

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace OrvaneEngine
{
class EventManager;
class GFactory;
class Graphics;
class ResourceReadyEvent;
class Texture;
union Mat3x3;

// One particle effect: the shape particles are born in, their rate, lifetime, start
// velocity, colour, size, rotation and textures, keyframes over a particle's life, the
// fixed array of its particles and the play state. After each update it holds, per camera,
// the particles that camera has in front with their depth.
//
// Update runs on a worker, one emitter per task; it writes only this emitter and reads the
// cameras, the transforms and the settings. Everything else is main-thread work.
class ParticleEmitter : public Component
{
public:
    enum EMITTER_TYPE : int
    {
        SPHERE = 0,
        BOX = 1,
        CIRCLE = 2,
    };

    // Set from code; a file may ask for more, up to kMaxParticlesInFile.
    static constexpr int kMaxParticles = 5000;
    static constexpr int kMaxParticlesInFile = 100000;
    static constexpr unsigned kMaxTextureCount = 1024;

    using DepthList = std::vector<std::pair<float, Particle*>>;
    using CameraLists = std::map<unsigned, DepthList>;
    // Changes whenever the particle array is resized, reloaded or emptied, and when the
    // emitter goes: what holds particle pointers of an older value must drop them.
    using Generation = std::shared_ptr<const std::atomic<unsigned>>;

    ParticleEmitter();
    ~ParticleEmitter() override;
    ParticleEmitter(const ParticleEmitter&) = delete;
    ParticleEmitter& operator=(const ParticleEmitter&) = delete;

    // Every particle dead.
    void Initialize() override;
    // Every particle dead, the camera lists empty, the resource subscription gone; the
    // settings stay.
    void Destroy() override;
    json Serialize() const override;
    // Every particle dead and the camera lists empty; settings and subscription stay.
    void ClearParticles();
    // Required keys throw the document's error (what was read before stays); guarded
    // groups fall back. A record of only the pool's own keys gives a fresh emitter.
    void Deserialize(const json& record) override;
    // The loader thread's read: the subscription and the texture look-ups run on the
    // main thread afterwards.
    void DeserializeAsync(const json& record, GFactory* objects) override;

    void SetEmitterType(EMITTER_TYPE type) { m_type = type; }
    EMITTER_TYPE GetEmitterType() const { return m_type; }
    void SetDuration(float duration) { m_duration = duration; }
    float GetDuration() const { return m_duration; }
    void SetIsLooping(bool looping) { m_looping = looping; }
    bool GetIsLooping() const { return m_looping; }
    // Also the range of the first velocity step.
    void SetVelocityMin(const Vec3& velocity);
    void SetVelocityMax(const Vec3& velocity);
    const Vec3& GetVelocityMin() const { return m_velocityMin; }
    const Vec3& GetVelocityMax() const { return m_velocityMax; }
    // Also the first size step.
    void SetSize(float size);
    float GetSize() const { return m_size; }
    // Also the first colour step.
    void SetColor(float r, float g, float b, float a) { SetColor(Vec4(r, g, b, a)); }
    void SetColor(const Vec4& color);
    const Vec4& GetColor() const { return m_color; }
    // The base colour only.
    void SetRed(float value) { m_color.x = value; }
    void SetGreen(float value) { m_color.y = value; }
    void SetBlue(float value) { m_color.z = value; }
    void SetAlpha(float value) { m_color.w = value; }
    void SetMinLifetime(float lifetime) { m_minLifetime = lifetime; }
    void SetMaxLifetime(float lifetime) { m_maxLifetime = lifetime; }
    float GetMinLifetime() const { return m_minLifetime; }
    float GetMaxLifetime() const { return m_maxLifetime; }
    void SetMinRotation(float degrees) { m_minRotation = degrees; }
    void SetMaxRotation(float degrees) { m_maxRotation = degrees; }
    void SetEmissionRate(float rate) { m_emissionRate = rate; }
    float GetEmissionRate() const { return m_emissionRate; }
    // Capped at kMaxParticles, negative gives 0; the array is rebuilt dead.
    void SetMaxParticles(int count);
    int GetMaxParticles() const { return m_maxParticles; }
    void SetTexture(const Texture* texture);
    const Texture* GetTexture() const { return m_texture; }
    const std::string& GetTextureName() const { return m_textureName; }
    void SetGraphicsInstance(Graphics* graphics) { m_graphics = graphics; }
    Graphics* GetGraphicsInstance() const { return m_graphics; }

    void SetRadius(float radius) { m_radius = radius; }
    float GetRadius() const { return m_radius; }
    void SetBoxSize(const Vec3& size) { m_boxSize = size; }
    const Vec3& GetBoxSize() const { return m_boxSize; }
    void SetEmitOnShell(bool shell) { m_emitShell = shell; }
    void SetLocalVelocity(bool local) { m_localVelocity = local; }
    void SetLocalParticles(bool local) { m_localParticles = local; }
    bool GetLocalParticles() const { return m_localParticles; }
    void SetAdditiveBlending(bool additive) { m_additive = additive; }
    bool GetAdditiveBlending() const { return m_additive; }
    void SetRotationSpeed(float speed) { m_rotationSpeed = speed; }
    void SetForce(float force) { m_force = force; }

    // Steps added or changed are sorted in by time; the stored counts stay.
    void AddVelocityStep(float time, const Particle::VelocityRange& range);
    void AddSizeStep(float time, float size);
    void AddColorStep(float time, const Vec4& color);
    void AddColorStep(float time, float r, float g, float b, float a) { AddColorStep(time, Vec4(r, g, b, a)); }
    void ModifyVelocityStep(int index, float time, const Particle::VelocityRange& range);
    void ModifySizeStep(int index, float time, float size);
    void ModifyColorStep(int index, float time, float r, float g, float b, float a)
    {
        ModifyColorStep(index, time, Vec4(r, g, b, a));
    }
    void ModifyColorStep(int index, float time, const Vec4& color);
    void RemoveVelocityStep(int index);
    void RemoveSizeStep(int index);
    void RemoveColorStep(int index);
    // Count and list length both become the argument, 0 giving 1; new steps are zero.
    void SetVelocityCount(unsigned count);
    void SetSizeCount(unsigned count);
    void SetColorCount(unsigned count);
    void SetRotationCount(unsigned count);
    void SetTextureCount(unsigned count);
    // The argument is not used: each sorts the emitter's own list.
    void SortVelocity(const Particle::VelocitySteps&) { SortSteps(m_velocitySteps); }
    void SortSize(const Particle::FloatSteps&) { SortSteps(m_sizeSteps); }
    void SortColor(const Particle::ColorSteps&) { SortSteps(m_colorSteps); }
    void SortRotation(const Particle::FloatSteps&) { SortSteps(m_rotationSteps); }
    void SortForces(const Particle::FloatSteps&) { SortSteps(m_forceSteps); }
    const Particle::VelocitySteps& GetVelocitySteps() const { return m_velocitySteps; }
    const Particle::FloatSteps& GetSizeSteps() const { return m_sizeSteps; }
    const Particle::ColorSteps& GetColorSteps() const { return m_colorSteps; }
    const Particle::FloatSteps& GetRotationSteps() const { return m_rotationSteps; }
    const Particle::FloatSteps& GetForceSteps() const { return m_forceSteps; }
    unsigned GetVelocityCount() const { return m_velocityCount; }
    unsigned GetSizeCount() const { return m_sizeCount; }
    unsigned GetColorCount() const { return m_colorCount; }
    unsigned GetRotationCount() const { return m_rotationCount; }
    unsigned GetForceCount() const { return m_forceCount; }
    unsigned GetTextureCount() const { return m_textureCount; }
    const std::vector<const Texture*>& GetTextureList() const { return m_textures; }

    void Play();
    // Live particles go on living.
    void Stop() { m_playing = false; }
    bool GetIfPlaying() const { return m_playing; }
    float GetRemainingDuration() const { return m_remaining; }

    // Ages and moves the live particles, lists them per camera, then births at the full
    // rate. Worker thread.
    void Update(float dt);
    // The same at the rate times percent (0 < percent <= 1); births take the main texture.
    void UpdateWithPercent(float dt, float percent);
    // Library build: the shape's outline in green.
    void DebugDraw(Graphics* graphics);

    void HandleResourceReadyEvent(ResourceReadyEvent* event);

    const std::vector<Particle>& GetParticles() const { return m_particles; }
    const CameraLists& GetCameraLists() const { return m_cameraLists; }
    Generation GetGeneration() const { return m_generation; }
    const PendingNames& GetPendingNames() const { return m_pending; }

private:
    struct CameraView
    {
        unsigned id;
        Vec3 position;
        Vec3 forward;
        DepthList* list;
    };

    template <typename Step>
    static void SortSteps(std::vector<Step>& steps);

    void ResetSettings();
    // The whole record; the texture names are kept, their look-ups left to Resolve.
    void ReadSettings(const json& record);
    // Binds the loaded textures and awaits the others.
    void ResolveTextures(GameObject* owner);
    // Registers with the owner's manager once; a new manager replaces the old one.
    void Subscribe(GameObject* owner);
    void Unsubscribe();
    void Reset(int maxParticles);
    void KillParticles();
    void Advance(float dt, float percent, bool fromList);
    Vec3 BirthOffset(const Mat3x3& rotation) const;
    unsigned TextureIdOf(const Texture* texture) const;

    EMITTER_TYPE m_type = SPHERE;
    float m_radius = 1.0f;
    Vec3 m_boxSize{0, 0, 0};
    bool m_emitShell = false;
    bool m_localVelocity = false;
    bool m_localParticles = false;
    bool m_additive = true;
    Vec3 m_velocityMin{-2, -2, -2};
    Vec3 m_velocityMax{2, 2, 2};
    Vec4 m_color{1, 1, 1, 1};
    float m_size = 1.0f;
    float m_minRotation = 0.0f;
    float m_maxRotation = 0.0f;
    float m_rotationSpeed = 0.0f;
    float m_force = 0.0f;
    float m_minLifetime = 5.0f;
    float m_maxLifetime = 5.0f;
    int m_maxParticles = 500;
    float m_emissionRate = 100.0f;
    float m_duration = 5.0f;
    bool m_looping = true;
    bool m_playOnStart = true;

    const Texture* m_texture = nullptr;
    std::string m_textureName;
    std::vector<const Texture*> m_textures;
    // Per list entry, the name it waits for ("" for none).
    std::vector<std::string> m_awaited;
    unsigned m_textureCount = 0;

    Particle::VelocitySteps m_velocitySteps;
    Particle::FloatSteps m_sizeSteps;
    Particle::ColorSteps m_colorSteps;
    Particle::FloatSteps m_rotationSteps;
    Particle::FloatSteps m_forceSteps;
    unsigned m_velocityCount = 1, m_sizeCount = 1, m_colorCount = 1, m_rotationCount = 1, m_forceCount = 1;

    std::vector<Particle> m_particles;
    std::size_t m_cursor = 0;
    float m_accumulator = 0.0f;
    bool m_playing = true;
    float m_remaining = 5.0f;

    Graphics* m_graphics = nullptr;
    PendingNames m_pending;
    ReadyListener m_ready; // on the owner's manager, once

    CameraLists m_cameraLists;
    std::vector<CameraView> m_cameras; // this update's, kept for its capacity
    std::shared_ptr<std::atomic<unsigned>> m_generation;
};
}
