/*
 * Converts a game object to and from JSON in two forms. The level form holds the object's own
 * fields with its ID and leaves components to their pools. The archetype form has no ID but
 * includes components and the tree of children, so it can be read into any object. Both ways of
 * reading it end in ReadArchetype, which strips the object, fills its fields, creates components
 * through the type map's factories and calls itself for each child, with withEvents handed down
 * unchanged.
 */
#include "System/GameObjects/GameObjectFactory.h"

#include "Components/Transform.h"
#include "Core/JsonRead.h"
#include "System/Event/EventManager.h"

#include <nlohmann/json.hpp>

namespace OrvaneEngine
{
void GameObject::Serialize(json& entry) const
{
    entry["ID"] = m_id;
    entry["Enabled"] = m_enabled;
    entry["Name"] = m_name;
    entry["Tag"] = m_tagId;
    entry["DestroyOnLoad"] = m_destroyOnLoad;
    entry["Layer"] = m_layerId;
    entry["ArchetypeLink"] = m_archetypeLink;
    entry["IfArchetypeLink"] = m_archetypeLinked;
}

// "ID", "Enabled", "Name" and "Tag" are required and throw when absent or of the wrong type. The
// other members are optional, and a wrong type counts as absent.
void GameObject::Deserialize(const json& entry)
{
    m_id = entry.at("ID").get<unsigned>();
    m_enabled = entry.at("Enabled").get<bool>();
    m_name = entry.at("Name").get<std::string>();
    m_tagId = entry.at("Tag").get<unsigned>();
    auto destroyOnLoad = entry.find("DestroyOnLoad");
    m_destroyOnLoad = destroyOnLoad != entry.end() && destroyOnLoad->is_boolean() && destroyOnLoad->get<bool>();
    auto layer = entry.find("Layer");
    // A "Layer" of -1 or 2.5 is not an unsigned number and gives layer 1, just like a missing one.
    m_layerId = layer != entry.end() && layer->is_number_unsigned() ? layer->get<unsigned>() : 1;
    auto link = entry.find("ArchetypeLink");
    auto linked = entry.find("IfArchetypeLink");
    if (link != entry.end() && link->is_string())
        m_archetypeLink = link->get<std::string>();
    // The flag counts only together with a link name: "IfArchetypeLink" true without a string in
    // "ArchetypeLink" loads as not linked.
    m_archetypeLinked = link != entry.end() && link->is_string() && linked != entry.end() && linked->is_boolean() &&
                        linked->get<bool>();
    // A mark left from the slot's earlier use would let the next DestroyMarked remove the object
    // just loaded.
    m_setToDestroy = false;
}

void GameObject::SerializeAsArchetype(json& document, bool runTime) const
{
    document["Enabled"] = m_enabled;
    document["Name"] = m_name;
    document["Tag"] = m_tagId;
    document["DestroyOnLoad"] = m_destroyOnLoad;
    document["Layer"] = m_layerId;
    json& components = document["Components"] = json::object();
    for (const auto& [type, component] : m_components)
    {
        // Each component gives two members, such as "Transform" for its data and
        // "TransformEnabled" for its flag. ReadArchetype searches by the factory's GetTypeKey, so
        // both sources must give the same key.
        const std::string name = ComponentTypeKey(type);
        components[name + "Enabled"] = component->GetIfEnabled();
        components[name] = component->SerializeArchetype(runTime);
    }
    const Transform* transform = GetComponent<Transform>();
    const unsigned count = transform ? transform->GetChildCount() : 0;
    // Counts the whole child list, including children that get no member below. With three
    // children and the second one gone, the count is 3 beside Child_0 and Child_2, and the numbers
    // keep their gap.
    document["ChildCount"] = count;
    for (unsigned i = 0; i < count; ++i)
    {
        const OERef<Transform> child = transform->GetChildList()[i];
        Transform* childTransform = child.Get();
        if (childTransform && childTransform->GetOwner())
            childTransform->GetOwner()->SerializeAsArchetype(document["Child_" + std::to_string(i)], runTime);
    }
}

json GameObject::Export() const
{
    json document;
    SerializeAsArchetype(document, false);
    return document;
}

// Differs from Export only in the flag that is passed down to each component's SerializeArchetype.
json GameObject::ExportRunTime() const
{
    json document;
    SerializeAsArchetype(document, true);
    return document;
}

void GameObject::DeserializeAsArchetype(const json& document, const FactoryMap& typeMap)
{
    ReadArchetype(document, typeMap, true);
}

void GameObject::ForceDeserializeAsArchetype(const json& document, const FactoryMap& typeMap)
{
    ReadArchetype(document, typeMap, false);
}

// Works depth first: a child's own descendants go before the child does. They are destroyed at
// once instead of being marked for a later pass, and the object this is called on stays.
void GameObject::DestroyDescendants()
{
    for (const OEGORef& ref : GetAllChildren())
    {
        if (!ref)
            continue;
        GameObject* child = ref.Get();
        child->DestroyDescendants();
        m_factory->GetObjVector()->destroy(child->GetID());
        child->DestroyUpdate();
    }
}

// The factory checks a document before it comes here, because components are released before the
// first field is read. With withEvents, listeners and descendants go too.
void GameObject::ReadArchetype(const json& document, const FactoryMap& typeMap, bool withEvents)
{
    if (withEvents)
    {
        m_events.ClearListeners();
        DestroyDescendants();
    }
    ReleaseComponents(withEvents);
    // Destroyed components are handled before the new ones appear.
    if (withEvents && !m_factory->IfGameRunning())
        if (EventManager* system = m_factory->GetSystemEventManager())
            system->Update();

    m_enabled = document.at("Enabled").get<bool>();
    m_name = document.at("Name").get<std::string>();
    m_tagId = document.at("Tag").get<unsigned>();
    auto layer = document.find("Layer");
    m_layerId = layer != document.end() && layer->is_number_unsigned() ? layer->get<unsigned>() : 1;
    auto destroyOnLoad = document.find("DestroyOnLoad");
    m_destroyOnLoad =
        destroyOnLoad != document.end() && destroyOnLoad->is_boolean() && destroyOnLoad->get<bool>();
    // The object counts as linked to the archetype of its own name. This holds for children as
    // well, since they are read by this same method.
    m_archetypeLink = m_name;
    m_archetypeLinked = true;

    auto components = document.find("Components");
    // Follows the type map and not the document, so components are created in the map's order and
    // members of unregistered types are ignored.
    if (components != document.end() && components->is_object())
        for (const auto& [type, factory] : typeMap)
        {
            const std::string& name = factory->GetTypeKey();
            auto member = components->find(name);
            if (member == components->end())
                continue;
            Component* component = withEvents ? factory->Create(this) : factory->ForceCreate(this);
            auto enabled = components->find(name + "Enabled");
            if (withEvents && enabled != components->end() && enabled->is_boolean())
                component->SetIfEnabled(enabled->get<bool>());
            // Entered before its data is read, so the component belongs to the object even when
            // reading throws.
            m_components.emplace(type, component);
            factory->AttachFromArchetype(*component, withEvents);
            try
            {
                component->DeserializeArchetype(*member);
            }
            catch (const json::exception&)
            {
                RethrowUnder(name.c_str()); // the error names its component
            }
        }

    // The count is bounded by the document's size when the document is checked.
    const unsigned count = document.at("ChildCount").get<unsigned>();
    for (unsigned i = 0; i < count; ++i)
    {
        auto member = document.find("Child_" + std::to_string(i));
        // SerializeAsArchetype can leave gaps in the numbers, so a missing child is passed over
        // and the count still runs to its end.
        if (member == document.end())
            continue;
        GameObject* child = m_factory->CreateGameObject(GFactory::kAnyIndex);
        try
        {
            child->ReadArchetype(*member, typeMap, withEvents);
        }
        catch (const json::exception&)
        {
            RethrowUnder(member.key().c_str());
        }
        // The link can be made only now, since the child's Transform did not exist before its
        // document was read. If either side has no Transform, the child is created but not
        // attached.
        Transform* own = GetComponent<Transform>();
        Transform* theirs = child->GetComponent<Transform>();
        if (own && theirs)
            own->ForceChild(OERef<Transform>(theirs->GetComponentID()));
    }

    // Comes last so that a component can rely on its siblings and on all children. Each child has
    // already run this step for itself inside its own call.
    if (withEvents)
        for (auto& [type, component] : m_components)
            component->PostDeserializeArchetype();
}
}
