#pragma once

#include "Core/System.h"

#include <atomic>

namespace OrvaneEngine
{
// Runs the action sets of the objects. Actions and their setter table come with the
// scripting work; the update already ends the way the frame chain counts it.
class ActionSystem : public System
{
public:
    void InitializeSystem() override {}
    void Update(float dt) override;
    void TerminateSystem() override {}

    // Fills the action setter table; once, at start-up.
    void SetupFunctionLibrary() { m_libraryReady = true; }
    bool IfFunctionLibraryReady() const { return m_libraryReady; }

    unsigned GetUpdateCount() const { return m_updates.load(); }

private:
    bool m_libraryReady = false;
    std::atomic<unsigned> m_updates{0};
};
}
