#pragma once

#include "Platform/LuaBind/LuaRef.h"

#include <array>
#include <string>

namespace OrvaneEngine
{
// One loaded state of a state machine: its script's table and the callbacks read from it.
struct FSMState
{
    enum Entry : unsigned
    {
        Table,
        Initialize,
        PostInitialize,
        OnEnter,
        OnUpdate,
        OnExit,
        CreateConditions,
        kEntries
    };
    using Entries = std::array<LuaBind::LuaRef, kEntries>;

    // The script-table field of each entry; the table itself has none.
    static constexpr std::array<const char*, kEntries> kNames = {nullptr,   "Initialize", "PostInitialize",
                                                                 "OnEnter", "OnUpdate",   "OnExit",
                                                                 "CreateConditions"};

    std::string name;
    Entries entries;
};
}
