#pragma once

#include "Core/BuildKind.h"

namespace OrvaneTest
{
// Runs a test as the given deliverable and restores the previous kind afterwards.
class ScopedBuildKind
{
public:
    explicit ScopedBuildKind(OrvaneEngine::BuildKind kind) : m_previous(OrvaneEngine::GetBuildKind())
    {
        OrvaneEngine::SetBuildKind(kind);
    }
    ~ScopedBuildKind() { OrvaneEngine::SetBuildKind(m_previous); }
    ScopedBuildKind(const ScopedBuildKind&) = delete;
    ScopedBuildKind& operator=(const ScopedBuildKind&) = delete;

private:
    OrvaneEngine::BuildKind m_previous;
};
}
