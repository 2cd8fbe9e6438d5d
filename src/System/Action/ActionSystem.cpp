/*
 * Runs the actions of all pooled components and keeps two catalogues: setters addressed by index,
 * and named action sets stored as JSON. Update walks the ActionControl pool and then queues the
 * PhysicsSyncEvent the frame waits for. A saved template refers to its setter by position in the
 * library, so the order in SetupFunctionLibrary is part of the file format. Saving writes the file
 * before the in-memory map, while a refresh rebuilds that map from the folder.
 */
#include "System/Action/ActionSystem.h"

#include "Components/ActionControl.h"
#include "Components/AudioSource.h"
#include "Components/Transform.h"
#include "Core/Assert.h"
#include "Core/BuildKind.h"
#include "Core/JsonFile.h"
#include "Core/JsonRead.h"
#include "Core/OEException.h"
#include "Core/Profiler.h"
#include "Core/Window.h"
#include "System/Event/EventManager.h"
#include "System/Event/FrameEvents.h"
#include "System/GameObjects/GameObjectFactory.h"

#include <nlohmann/json.hpp>

#include <iostream>
#include <stdexcept>

namespace OrvaneEngine
{
namespace
{
const std::string kFolder = "Actions\\";
const std::string kExtension = ".aset";

std::string SetPath(const std::string& name)
{
    return kFolder + name + kExtension;
}

// The class name of a type, without its namespace.
std::string ClassName(const TypeInfo& type)
{
    const std::string name = type.GetTypeName();
    // In a name such as "OrvaneEngine::Transform" the last colon is the second of the pair,
    // leaving "Transform".
    const std::size_t colon = name.rfind(':');
    return colon == std::string::npos ? name : name.substr(colon + 1);
}

// The types an action set names, by class name; another name is ActionBase's.
TypeInfo TypeNamed(const std::string& name)
{
    // A component type whose setters join the library must be listed here too, or sets naming it
    // load as ActionBase.
    for (const TypeInfo& type : {TypeInfo(typeid(ActionBase)), TypeInfo(typeid(Transform)), TypeInfo(typeid(AudioSource))})
        if (ClassName(type) == name)
            return type;
    return typeid(ActionBase);
}
}

namespace
{
// Every slot of the pages the pool has now, live or not. Each component's list of actions
// is an allocation of its own: those of the components a few slots ahead are fetched while
// this one's actions run.
void UpdatePool(Factory<ActionControl>& pool, float dt)
{
    constexpr std::size_t kListsAhead = 16;
    auto& pages = pool.data();
    auto page = pages.begin();
    // Counting down from the initial size, not testing against end(), keeps pages appended by a
    // running action out of this pass.
    for (std::size_t n = pages.size(); n > 0; --n, ++page)
    {
        ActionControl* slots = page->data();
        const std::size_t size = page->size();
        for (std::size_t i = 0; i < size; ++i)
        {
            // In a page of 64 slots, slots 0 to 47 prefetch for 16 to 63; the test stops the rest
            // from reaching past the page.
            if (i + kListsAhead < size)
                slots[i + kListsAhead].PrefetchActions();
            slots[i].Update(dt);
        }
    }
}
}

ActionSystem::~ActionSystem()
{
    // After an earlier TerminateSystem the library is empty, so this second call deletes nothing.
    TerminateSystem();
}

void ActionSystem::InitializeSystem()
{
    m_pool = m_factory ? m_factory->FindComponentPool<ActionControl>() : nullptr;
}

void ActionSystem::Update(float dt)
{
    // Counted before the work, so an update that throws is counted as well.
    m_updates.fetch_add(1);
    OE_ASSERT(m_systemEventManager != NULL);
    Profiler* profiler = IsGameBuild() ? nullptr : m_profiler;
    if (profiler)
        profiler->BeginSection<ActionSystem>("Update");
    try
    {
        // The library's host makes the pools after the systems start.
        if (!m_pool && m_factory)
            m_pool = m_factory->FindComponentPool<ActionControl>();
        if (m_pool)
            UpdatePool(*m_pool, dt);
    }
    catch (...)
    {
        // The frame waits for this event: it comes whatever happened.
        m_systemEventManager->QueueEvent<PhysicsSyncEvent>();
        // Leaving here skips the QueueEvent at the end, so a failed update still posts the event
        // just once.
        throw;
    }
    if (profiler)
        profiler->EndSection<ActionSystem>("Update");
    m_systemEventManager->QueueEvent<PhysicsSyncEvent>();
}

void ActionSystem::TerminateSystem()
{
    for (MemSetterFnc* setter : m_library)
        delete setter;
    // Without this the destructor's call would delete the same setters again.
    m_library.clear();
}

void ActionSystem::SetupFunctionLibrary()
{
    using Position = void (Transform::*)(const Vec3&);
    // Push order sets the index: 0 is world position, 3 the X rotation, 6 the volume. Saved sets
    // hold these numbers, so inserting or reordering entries would make old files drive other
    // setters; append new ones. The casts select the Vec3 signature.
    m_library.push_back(MakeSetterHandler<static_cast<Position>(&Transform::SetWorldPosition)>());
    m_library.push_back(MakeSetterHandler<static_cast<Position>(&Transform::SetLocalPosition)>());
    m_library.push_back(MakeSetterHandler<static_cast<Position>(&Transform::SetLocalScale)>());
    m_library.push_back(MakeSetterHandler<&Transform::SetLocalRotationX>());
    m_library.push_back(MakeSetterHandler<&Transform::SetLocalRotationY>());
    m_library.push_back(MakeSetterHandler<&Transform::SetLocalRotationZ>());
    m_library.push_back(MakeSetterHandler<&AudioSource::SetVolume>());
}

unsigned ActionSystem::GetSetterFunctionIndex(void* setter) const
{
    // The argument must come from SetterIdentifier for the same member function. Callers have to
    // compare the result with the library's size before indexing with it.
    for (std::size_t i = 0; i < m_library.size(); ++i)
        if (m_library[i]->Identifier() == setter)
            return static_cast<unsigned>(i);
    return static_cast<unsigned>(m_library.size());
}

void ActionSystem::SaveActionSet(ActionSet* set)
{
    if (!set)
        return;
    json document = json::object();
    document["Name"] = set->name;
    // Keys count from 1: two templates become Template_1 and Template_2 with a TemplateCount of 2,
    // the range LoadActionSet walks.
    unsigned n = 0;
    for (const ActionTemplate& action : set->templates)
        document["Template_" + std::to_string(++n)] = {{"ActionType", action.actionType},
                                                       {"TweenType", ClassName(action.tweenType)},
                                                       {"OwnerType", ClassName(action.ownerType)},
                                                       {"IndexFunction", action.indexFunction}};
    document["TemplateCount"] = n;
    const std::string path = SetPath(set->name);
    // In place of the old file: a failed write leaves it whole.
    if (!WriteJsonFile(path, document, false))
        throw OEException(OEException::NOT_FOUND, "Fail to Open: " + path);
    // Reached only after a successful write, so a failed save also leaves the earlier set in the
    // map.
    m_actionSets.insert_or_assign(set->name, *set);
}

void ActionSystem::RefreshActionSetList(Window* window)
{
    // Cleared before the window test: a null window leaves the list empty, and sets whose files no
    // longer load disappear.
    m_actionSets.clear();
    if (!window)
        return;
    for (const std::string& file : window->GetDirectoryFiles(kFolder, true, false))
    {
        // Other files may share the folder.
        if (!file.ends_with(kExtension))
            continue;
        try
        {
            // "Walk.aset" is passed as "Walk", from which SetPath rebuilds "Actions\Walk.aset".
            LoadActionSet(file.substr(0, file.size() - kExtension.size()));
        }
        catch (const std::exception& e)
        {
            std::cout << e.what() << "; skipped" << std::endl;
        }
    }
}

void ActionSystem::LoadActionSet(const std::string& name)
{
    const std::string path = SetPath(name);
    const json document = ReadJsonDocument<std::runtime_error>(path);
    ActionSet set;
    // The file's name is the key; the stored "Name" is not read, so a renamed file loads under its
    // new name.
    set.name = name;
    try
    {
        const unsigned count = ReadValue<unsigned>(document, "TemplateCount");
        for (unsigned i = 1; i <= count; ++i)
        {
            const std::string key = "Template_" + std::to_string(i);
            // A count larger than the entries present fails here: with a count of 3 and two
            // templates, at() throws for Template_3 and the whole set is rejected.
            const json& entry = document.at(key);
            try
            {
                ActionTemplate action;
                action.actionType = ReadValue<int>(entry, "ActionType");
                action.tweenType = TypeNamed(ReadValue<std::string>(entry, "TweenType"));
                action.ownerType = TypeNamed(ReadValue<std::string>(entry, "OwnerType"));
                action.indexFunction = ReadValue<int>(entry, "IndexFunction");
                set.templates.push_back(action);
            }
            catch (const json::exception&)
            {
                RethrowUnder(key.c_str());
            }
        }
    }
    catch (const json::exception& e)
    {
        throw std::runtime_error(path + ": " + e.what());
    }
    // The set is built locally and stored only when every template has been read, so a bad file
    // never leaves a partial set in the map.
    m_actionSets.insert_or_assign(name, std::move(set));
}
}
