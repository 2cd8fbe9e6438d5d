#pragma once

#include "Core/System.h"
#include "System/Action/ActionSet.h"
#include "System/Action/MemSetterFnc.h"

#include <atomic>
#include <map>
#include <string>
#include <vector>

class Window;

namespace OrvaneEngine
{
class ActionControl;
template <typename T>
class Factory;

// Updates every object's actions as a task of the frame's first sync point, keeps the
// library of setters that actions can drive, and keeps the named action sets the editor
// saves under "Actions\".
class ActionSystem : public System
{
public:
    ActionSystem() = default;
    // Deletes the setters TerminateSystem has not.
    ~ActionSystem() override;

    // Takes the ActionControl pool when the factory has one; else Update looks it up.
    void InitializeSystem() override;
    // Every slot of the pool, then one PhysicsSyncEvent (also when an action throws).
    void Update(float dt) override;
    // Deletes every setter of the library.
    void TerminateSystem() override;

    // Appends the seven setters: the transform's world and local position, local scale,
    // the three local rotation angles, and the audio source's volume.
    void SetupFunctionLibrary();
    std::vector<MemSetterFnc*>& GetFunctionLibrary() { return m_library; }
    // The index of the first setter of that identifier; the library's size when none.
    unsigned GetSetterFunctionIndex(void* setter) const;

    const std::map<std::string, ActionSet>& GetActionSetList() const { return m_actionSets; }
    // Writes "Actions\<name>.aset" in place of the old file, then keeps the set. A file that
    // cannot be written throws OEException NOT_FOUND "Fail to Open: <path>".
    void SaveActionSet(ActionSet* set);
    // The sets of the ".aset" files under "Actions\"; a file that cannot be read is reported
    // on one line and the rest are read.
    void RefreshActionSetList(Window* window);

    unsigned GetUpdateCount() const { return m_updates.load(); }

private:
    // Reads "Actions\<name>.aset" into the map; throws when it cannot be read.
    void LoadActionSet(const std::string& name);

    Factory<ActionControl>* m_pool = nullptr;
    std::vector<MemSetterFnc*> m_library;
    std::map<std::string, ActionSet> m_actionSets;
    std::atomic<unsigned> m_updates{0};
};
}
