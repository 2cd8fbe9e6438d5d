#pragma once

#include "Platform/LuaBind/LuaRef.h"

#include <array>

namespace OrvaneEngine
{
// What one loaded script is called through: its table and the callbacks it defines, read
// once when it loads, so that frames and events look nothing up by name.
struct ScriptCallbacks
{
    enum Entry : unsigned
    {
        Table,
        Initialize,
        PostInitialize,
        Update,
        OnCollisionEnter,
        OnCollisionStay,
        OnCollisionExit,
        OnMouseDown,
        OnMouseUp,
        OnMouseOver,
        OnMouseExit,
        OnMouseEnter,
        OnMouseClick,
        OnCustomEvent,
        OnPrivateCustomEvent,
        OnPauseEvent,
        OnUnpauseEvent,
        OnGamepadConnect,
        OnGamepadDisconnect,
        OnWindowClose,
        kEntries
    };

    // The script-table field of each entry; the table itself has none.
    static constexpr std::array<const char*, kEntries> kNames = {
        nullptr,          "Initialize",      "PostInitialize",       "Update",
        "OnCollisionEnter", "OnCollisionStay", "OnCollisionExit",    "OnMouseDown",
        "OnMouseUp",      "OnMouseOver",     "OnMouseExit",          "OnMouseEnter",
        "OnMouseClick",   "OnCustomEvent",   "OnPrivateCustomEvent", "OnPauseEvent",
        "OnUnpauseEvent", "OnGamepadConnect", "OnGamepadDisconnect", "OnWindowClose"};

    bool IsFunction(Entry entry) const { return isFunction[entry]; }

    // What a frame's walk reads first comes first.
    std::array<bool, kEntries> isFunction{};
    unsigned serial = 0; // its place in its component's load order
    std::array<LuaBind::LuaRef, kEntries> entries;
};
}
