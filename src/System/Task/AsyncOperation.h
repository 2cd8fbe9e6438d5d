#pragma once

#include <atomic>
#include <thread>

namespace OrvaneEngine
{
class Orvane;

// The handle of an asynchronous level load: how far it got, whether its objects are in,
// and the permission for the loader to hand the level over. It runs nothing itself.
class AsyncOperation
{
public:
    AsyncOperation() = default;
    AsyncOperation(const AsyncOperation&) = delete;
    AsyncOperation& operator=(const AsyncOperation&) = delete;
    ~AsyncOperation();

    void Initialize(Orvane* root);

    bool IfDone() const { return m_done.load(); }
    // The last tenth is held back until the objects are read; always within 0 to 1.
    float GetProgress() const;
    bool GetIfProceed() const { return m_proceed.load(); }
    void Proceed() { m_proceed.exchange(true); }
    void SetIfProceed(bool value) { m_proceed.exchange(value); }

    // Back to loading resources, for the next load: not done, no proceed, objects not read,
    // and progress 1 in the library but 0 in the game program.
    void Reset();
    void SwapThread(std::thread& other);
    void SetComplete() {}

    // Main thread only, as progress and objectsLoaded are plain fields.
    void SetProgress(float progress) { m_progress = progress; }
    void SetObjectsLoaded(bool loaded) { m_objectsLoaded = loaded; }
    bool IfObjectsLoaded() const { return m_objectsLoaded; }
    void SetDone(bool done) { m_done.exchange(done); }
    Orvane* GetRoot() const { return m_root; }

private:
    std::thread m_loader;
    std::atomic<bool> m_done{true}; // no load running
    float m_progress = 0.0f;
    bool m_objectsLoaded = false;
    std::atomic<bool> m_proceed{false};
    Orvane* m_root = nullptr;
};
}
