/*
 * Carries one entity through its life in a pool slot: Initialize brings the slot to life with a
 * Transform, the two update passes deliver its events and announce transform edits, Destroy only
 * marks it, and a later teardown hands its components back through their factories. Parent and
 * child lookups go through the Transform and from there to the owning objects. Tags, event
 * managers and component creation come from m_factory, so it must be set before Initialize.
 */
#include "System/GameObjects/GameObject.h"

#include "Components/Transform.h"
#include "System/Event/EventDispatcher.h"
#include "System/Event/ObjectEvents.h"
#include "System/GameObjects/GameObjectFactory.h"

namespace OrvaneEngine
{
// The component map is copied as pointers, so the copy lists the source's components and gets none
// of its own.
GameObject::GameObject(const GameObject& other)
    : m_id(other.m_id), m_alive(other.m_alive), m_enabled(other.m_enabled), m_serializable(other.m_serializable),
      m_setToDestroy(other.m_setToDestroy), m_transformEdit(other.m_transformEdit), m_tagId(other.m_tagId),
      m_name(other.m_name), m_destroyOnLoad(other.m_destroyOnLoad), m_archetypeLinked(other.m_archetypeLinked), m_components(other.m_components), m_factory(other.m_factory),
      m_layerId(other.m_layerId), m_archetypeLink(other.m_archetypeLink), m_uniqueId(other.m_uniqueId)
{
}

GameObject& GameObject::operator=(const GameObject& other)
{
    m_id = other.m_id;
    m_alive = other.m_alive;
    m_enabled = other.m_enabled;
    m_serializable = other.m_serializable;
    m_setToDestroy = other.m_setToDestroy;
    m_name = other.m_name;
    m_tagId = other.m_tagId;
    m_destroyOnLoad = other.m_destroyOnLoad;
    m_transformEdit = other.m_transformEdit;
    // Replacing the map releases nothing: components the target listed before stay in their pools,
    // so release them first if there are any.
    if (this != &other)
        m_components = other.m_components;
    m_factory = other.m_factory;
    return *this;
}

void GameObject::Initialize(unsigned id)
{
    m_alive = true;
    m_enabled = true;
    m_serializable = true;
    m_setToDestroy = false;
    m_destroyOnLoad = true;
    m_id = id;
    m_name = "GameObject";
    m_tagId = 0;
    m_layerId = 1;
    // Does nothing if the map still lists a Transform, so a reused slot depends on the teardown
    // having emptied the map.
    AddComponent<Transform>();
    m_archetypeLinked = false;
}

void GameObject::SetTag(const std::string& name)
{
    const auto& tags = m_factory->GetTagList();
    auto found = tags.find(name);
    if (found != tags.end())
        m_tagId = found->second;
}

std::string GameObject::GetTag()
{
    // The list maps names to ids, so this lookup is a scan; if two names share an id, the
    // alphabetically first one is returned.
    for (const auto& [name, id] : m_factory->GetTagList())
        if (id == m_tagId)
            return name;
    return "";
}

void GameObject::SetIfEnabled(bool enabled)
{
    m_enabled = enabled;
    for (auto& [type, component] : m_components)
        component->SetIfEnabled(enabled);
    // Children take the value whatever their own state was: disabling and re-enabling a parent
    // also enables a child that had been disabled on its own.
    for (const OEGORef& child : GetAllChildren())
        child->SetIfEnabled(enabled);
}

void GameObject::AnnounceTransformEdit()
{
    EventDispatcher(m_factory->GetTransformEventManager()).DispatchEvent<TransformEditEvent>(this);
    // Cleared after the dispatch, so a flag set again while the event is being dispatched is
    // cleared too.
    m_transformEdit = false;
}

void GameObject::Update()
{
    if (!m_alive || !m_enabled || m_setToDestroy)
        return;
    // Events go first, so a transform edit made by a listener here can be announced in this same
    // pass.
    m_events.Update();
    // While play runs the flag stays set; the game program always runs it.
    if (m_transformEdit && !m_factory->IfGameRunning())
        AnnounceTransformEdit();
}

void GameObject::UpdateSpecial()
{
    if (!m_alive || m_setToDestroy)
        return;
    m_events.Update();
    if (m_transformEdit)
        AnnounceTransformEdit();
}

void GameObject::Destroy()
{
    EventDispatcher(m_factory->GetSystemEventManager()).DispatchEvent<ComponentDestroyedEvent<GameObject>>(this);
    m_setToDestroy = true;
}

void GameObject::DestroyComponents(bool withEvents)
{
    // Listeners and flags go before the components, so code run by a component's destruction finds
    // this object already dead and without listeners.
    m_events.ClearListeners();
    m_alive = false;
    m_enabled = false;
    m_serializable = false;
    m_setToDestroy = false;
    m_destroyOnLoad = true;
    m_archetypeLink.clear();
    m_archetypeLinked = false;
    ReleaseComponents(withEvents);
}

void GameObject::ReleaseComponents(bool withEvents)
{
    // A copy of the list, so that a component's Destroy may touch the map.
    std::vector<Component*> components;
    components.reserve(m_components.size());
    for (auto& [type, component] : m_components)
        components.push_back(component);
    for (Component* component : components)
    {
        if (withEvents)
            component->GetFactory()->Destroy(component->GetComponentID());
        else
            component->GetFactory()->ForceDestroy(component->GetComponentID());
    }
    // The pools may hand these slots to other objects, so no pointer to them may stay behind.
    m_components.clear();
}

void GameObject::DestroyUpdate() { DestroyComponents(true); }
void GameObject::ForceDestroyUpdate() { DestroyComponents(false); }

Transform* GameObject::OwnTransform() const { return GetComponent<Transform>(); }

GameObject* GameObject::GetParent()
{
    Transform* transform = OwnTransform();
    Transform* parent = transform ? transform->GetParent() : nullptr;
    return parent ? parent->GetOwner() : nullptr;
}

GameObject* GameObject::DirectChild(const Transform& transform, const std::string& name)
{
    // Child names need not be unique; the first match in list order wins, and a child transform
    // without an owner is passed over.
    for (const OERef<Transform>& child : transform.GetChildList())
    {
        GameObject* object = child.GetRef().GetOwner();
        if (object && object->m_name == name)
            return object;
    }
    return nullptr;
}

GameObject* GameObject::GetChild(const std::string& name)
{
    Transform* transform = OwnTransform();
    return transform ? DirectChild(*transform, name) : nullptr;
}

GameObject* GameObject::GetChild(unsigned index)
{
    Transform* transform = OwnTransform();
    if (!transform || index >= transform->GetChildCount())
        return nullptr;
    return transform->GetChildList()[index].GetRef().GetOwner();
}

GameObject* GameObject::GetChildFamily(const std::string& name) const
{
    Transform* transform = OwnTransform();
    if (!transform)
        return nullptr;
    if (GameObject* direct = DirectChild(*transform, name))
        return direct;
    // Depth first after the direct children. If A holds C, C holds X, and A's later sibling B also
    // holds X, the X under C is found first although it lies deeper.
    for (const OERef<Transform>& child : transform->GetChildList())
        if (GameObject* object = child.GetRef().GetOwner())
            if (GameObject* found = object->GetChildFamily(name))
                return found;
    return nullptr;
}

// The result is a list of its own, so a caller such as SetIfEnabled can walk it even if the
// Transform's child list changes meanwhile.
std::vector<OEGORef> GameObject::GetAllChildren() const
{
    std::vector<OEGORef> children;
    if (Transform* transform = OwnTransform())
        for (const OERef<Transform>& child : transform->GetChildList())
            children.emplace_back(child.GetRef().GetOwner());
    return children;
}

void GameObject::PostDeserialize()
{
    // The map is unordered, so no component may count on another type having run first. Adding a
    // component from inside the call could rehash the map and invalidate this walk.
    for (auto& [type, component] : m_components)
        component->PostDeserialize();
}

void GameObject::PostDeserializeArchetype()
{
    for (auto& [type, component] : m_components)
        component->PostDeserializeArchetype();
}
}
