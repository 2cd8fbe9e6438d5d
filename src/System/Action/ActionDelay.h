#pragma once

#include "System/Action/ActionBase.h"

namespace OrvaneEngine
{
// Waits: finishes in the first update after its time has run out.
class ActionDelay : public ActionBase
{
public:
    explicit ActionDelay(float seconds = 0.0f) : ActionBase(DELAY), m_remaining(seconds) {}

    bool Update(float dt) override
    {
        if (m_remaining > 0.0f)
        {
            m_remaining -= dt;
            return false;
        }
        return true;
    }

    float GetRemainingTime() const { return m_remaining; }

private:
    float m_remaining;
};
}
