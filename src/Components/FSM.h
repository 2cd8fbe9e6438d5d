#pragma once

#include "Components/RecordComponent.h"

namespace OrvaneEngine
{
class FSMSystem;

// Its fields come with the script system.
class FSM : public RecordComponent
{
public:
    // Stores the pointer, nothing else.
    void SetFSMSystem(FSMSystem* system) { m_fsmSystem = system; }
    FSMSystem* GetFSMSystem() const { return m_fsmSystem; }

private:
    FSMSystem* m_fsmSystem = nullptr;
};
}
