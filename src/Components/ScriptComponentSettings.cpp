// The settings document of a script component: its scripts and exposed variables.
#include "Components/ScriptComponent.h"

#include "Core/JsonRead.h"
#include "System/GameObjects/GameObjectFactory.h"
#include "System/Graphics/Audio.h"
#include "System/Graphics/Font.h"
#include "System/Graphics/Material.h"
#include "System/Graphics/Model.h"
#include "System/Graphics/ResourceManager.h"
#include "System/Graphics/Texture.h"
#include "System/Math/Vec3.h"
#include "System/Script/OGameObjectHandler.h"
#include "System/Script/ScriptManager.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <limits>
#include <initializer_list>
#include <optional>
#include <span>
#include <utility>

namespace OrvaneEngine
{
namespace
{
// The id of no object.
constexpr unsigned kNoObject = 0xFFFFFFFF;

// A number or boolean as a whole number (a float truncated); nothing when it lies outside
// [lowest, highest]. Another kind of value throws the document's type error.
std::optional<std::int64_t> WholeNumber(const json& value, std::int64_t lowest, std::int64_t highest)
{
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    // Tested before the signed case, since the library counts an unsigned number as an integer
    // too: 18446744073709551615 read as signed would become -1 and pass the range of an int.
    if (value.is_number_unsigned())
    {
        const std::uint64_t number = value.get<std::uint64_t>();
        // No test against lowest is needed, as both callers pass zero or less. A negative highest
        // would turn into a huge bound here.
        if (number > static_cast<std::uint64_t>(highest))
            return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    if (value.is_number_integer())
    {
        const std::int64_t number = value.get<std::int64_t>();
        if (number < lowest || number > highest)
            return std::nullopt;
        return number;
    }
    if (value.is_number_float())
    {
        // The fraction goes before the range test, so -0.5 counts as 0 and passes a lowest of 0.
        const double number = std::trunc(value.get<double>());
        // The negated form also rejects NaN, which fails both comparisons; the cast below is
        // defined only for a number in range.
        if (!(number >= static_cast<double>(lowest) && number <= static_cast<double>(highest)))
            return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    return value.get<int>(); // throws: a number was expected
}

// A number out of range is no error: the caller returns right after this message with nothing
// stored, and the load goes on with the next variable.
void ReportOutOfRange(const std::string& script, const std::string& name, const json& value)
{
    std::cout << "Script variable " << name << " of " << script << ": " << value.dump()
              << " does not fit in 32 bits; skipped" << std::endl;
}

// Null becomes the empty string, which ReadResourceVariable turns back into a null pointer of the
// same kind.
template <typename T>
json ResourceName(T* resource)
{
    return resource ? resource->GetName() : std::string();
}

// Recurses once per key, so each key's try block encloses those of the keys after it. With keys A
// and B an error is rethrown under B first, then under A. Exceptions of other types pass through.
template <typename Read>
void ReadUnderKeys(std::span<const char* const> keys, Read& read)
{
    if (keys.empty())
        return read();
    try
    {
        ReadUnderKeys(keys.subspan(1), read);
    }
    catch (const json::exception&)
    {
        RethrowUnder(keys.front());
    }
}

// Runs read; a document error leaves it under the keys, the outermost first.
template <typename Read>
void ReadUnder(std::initializer_list<const char*> keys, Read&& read)
{
    ReadUnderKeys(std::span<const char* const>(keys.begin(), keys.size()), read);
}
}

// The JSON kind tells ReadVariable how to find the object again: a string is a name in the owner's
// family, a number is an id in the pool or kNoObject.
json ScriptComponent::ObjectValue(const GameObject* object) const
{
    if (!object)
        return kNoObject;
    if (GetOwner() && GetOwner()->GetChildFamily(object->GetName()))
        return object->GetName();
    return object->GetID();
}

// Tries the held type against one kind after another. The tags must stay equal to those
// ReadVariable compares, or a saved variable is skipped on load.
std::pair<const char*, json> ScriptComponent::SavedForm(const ExposeVariable& variable) const
{
    if (const auto* text = variable.Get<std::string>())
        return {"String", *text};
    if (const auto* number = variable.Get<float>())
        return {"Float", *number};
    if (const auto* number = variable.Get<int>())
        return {"Integer", *number};
    if (const auto* vector = variable.Get<Vec3>())
        return {"Vector3", *vector};
    if (const auto* flag = variable.Get<bool>())
        return {"Boolean", *flag};
    if (const auto* object = variable.Get<GameObject*>())
        return {"GameObject", ObjectValue(*object)};
    // Shares its tag with the raw pointer above, so either one loads as a handle.
    if (const auto* handle = variable.Get<OGameObjectHandler>())
        return {"GameObject", handle->IsValid() ? ObjectValue(handle->GetObject()) : json(kNoObject)};
    // Get points at the stored pointer, so a variable holding a null resource still matches its
    // kind and is saved with an empty name.
    if (const auto* material = variable.Get<Material*>())
        return {"Material", ResourceName(*material)};
    if (const auto* model = variable.Get<Model*>())
        return {"Model", ResourceName(*model)};
    if (const auto* audio = variable.Get<Audio*>())
        return {"Audio", ResourceName(*audio)};
    if (const auto* font = variable.Get<Font*>())
        return {"Font", ResourceName(*font)};
    if (const auto* texture = variable.Get<Texture*>())
        return {"Texture", ResourceName(*texture)};
    return {nullptr, json()};
}

json ScriptComponent::Serialize() const
{
    json document = json::object();
    document["Scripts"] = m_scripts;
    // The reference stays valid while more keys join the document, because the library's default
    // object type is a std::map.
    json& values = document["ExposeVariables"];
    values = json::object();
    for (const auto& [script, variables] : m_exposeVariables)
        for (const auto& [name, variable] : variables)
        {
            document["ExposeVarNames"][script].push_back(name);
            auto [tag, value] = SavedForm(variable);
            // A variable of no kind keeps only its name.
            if (!tag)
                continue;
            document["ExposeVarType"][script][name] = tag;
            values[script][name] = std::move(value);
        }
    // Counts scripts, not variables: two scripts with three variables each give 2. ReadSettings
    // reads no variables from a document without this key.
    values["Count"] = static_cast<unsigned>(m_exposeVariables.size());
    return document;
}

void ScriptComponent::Deserialize(const json& record)
{
    ReadSettings(record, nullptr);
}

// Ids are looked up in the given pool instead of the one of the owner's factory.
void ScriptComponent::DeserializeAsync(const json& record, GFactory* objects)
{
    ReadSettings(record, objects);
}

// Replaces the scripts and variables in two passes: first the names and tags of the attached
// scripts, then the values. The old ones are dropped before the record is looked at, so a record
// that is not an object leaves both empty, and an error thrown midway does not bring them back.
void ScriptComponent::ReadSettings(const json& record, GFactory* objects)
{
    ClearScripts();
    m_exposeVariables.clear();
    m_scripts.clear();
    if (!record.is_object())
        return;
    // Duplicates are dropped and the first place kept: a, b, a gives a, b.
    if (const auto scripts = record.find("Scripts"); scripts != record.end() && !scripts->is_null())
        for (const std::string& name : ReadValue<std::vector<std::string>>(record, "Scripts"))
            if (std::find(m_scripts.begin(), m_scripts.end(), name) == m_scripts.end())
                m_scripts.push_back(name);

    const auto values = record.find("ExposeVariables");
    if (values == record.end() || !values->is_object())
        return;
    // Only the key's presence matters; its number is not used.
    const auto count = values->find("Count");
    if (count == values->end() || count->is_null())
        return;

    // The variables of the attached scripts, each with its tag, in name order.
    const auto names = record.find("ExposeVarNames");
    const auto tags = record.find("ExposeVarType");
    if (names == record.end() || !names->is_object())
        return;
    // Filled completely before the first value is read, so a malformed name or tag throws while no
    // variable is stored yet. The maps also make a name listed twice be read once.
    std::map<std::string, std::map<std::string, std::string>> listed;
    for (const std::string& script : m_scripts)
    {
        if (!names->contains(script))
            continue;
        auto& variables = listed[script];
        std::vector<std::string> scriptNames;
        ReadUnder({"ExposeVarNames"}, [&] { scriptNames = ReadValue<std::vector<std::string>>(*names, script.c_str()); });
        const json* scriptTags = nullptr;
        // The contains test must come first: indexing a const json with a missing key is
        // undefined.
        if (tags != record.end() && tags->is_object() && tags->contains(script))
            scriptTags = &(*tags)[script];
        // A name without a tag, as Serialize writes for a variable of no kind, is left out.
        for (const std::string& name : scriptNames)
            if (scriptTags && scriptTags->is_object() && scriptTags->contains(name))
                ReadUnder({"ExposeVarType", script.c_str()},
                          [&] { variables[name] = ReadValue<std::string>(*scriptTags, name.c_str()); });
    }

    for (const auto& [script, variables] : listed)
    {
        const auto scriptValues = values->find(script);
        if (scriptValues == values->end() || !scriptValues->is_object())
            continue;
        for (const auto& [name, tag] : variables)
        {
            const auto value = scriptValues->find(name);
            if (value != scriptValues->end())
                ReadUnder({"ExposeVariables", script.c_str(), name.c_str()},
                          [&] { ReadVariable(script, name, tag, *value, objects); });
        }
    }
}

void ScriptComponent::ReadVariable(const std::string& script, const std::string& name, const std::string& tag,
                                   const json& value, GFactory* objects)
{
    // The type of held decides the variable's kind, so callers convert to the exact type first; an
    // std::int64_t would not be stored as an int.
    const auto store = [&](auto held) { m_exposeVariables[script].insert_or_assign(name, ExposeVariable(held)); };
    if (tag == "String")
        return store(value.get<std::string>());
    if (tag == "Integer")
    {
        // 3.9 is stored as 3 and true as 1, while 2147483648 is reported and skipped.
        const auto number = WholeNumber(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        if (!number)
            return ReportOutOfRange(script, name, value);
        return store(static_cast<int>(*number));
    }
    if (tag == "Float")
        return store(ReadFloat(value));
    if (tag == "Vector3")
        return store(value.get<Vec3>());
    if (tag == "Boolean")
        return store(value.get<bool>());
    if (tag == "GameObject")
    {
        // A name cannot be resolved until the owner's family is there, so it waits for
        // ResolvePendingObjects, which PostDeserialize runs. Null, an array or an object throws in
        // the get.
        if (!value.is_number() && !value.is_boolean())
        {
            m_pendingObjectVariables.push_back({script, name, value.get<std::string>()});
            return;
        }
        // The range includes kNoObject, which is handled below as no object; -1 falls outside and
        // is skipped.
        const auto id = WholeNumber(value, 0, std::numeric_limits<unsigned>::max());
        if (!id)
            return ReportOutOfRange(script, name, value);
        GFactory* pool = objects;
        if (!pool && GetOwner() && GetOwner()->GetGameObjectFactory())
            pool = &GetOwner()->GetGameObjectFactory()->GetGameObjectPool();
        const unsigned index = static_cast<unsigned>(*id);
        GameObject* object = nullptr;
        // The id must be in the pool before it is indexed, and the object there must be alive.
        // Otherwise the variable is still stored, with a handle made from null.
        if (index != kNoObject && pool && pool->contains(index) && (*pool)[index].GetIfAlive())
            object = &(*pool)[index];
        return store(OGameObjectHandler(object));
    }
    if (tag == "Material")
        return ReadResourceVariable<Material>(script, name, value, objects);
    if (tag == "Model")
        return ReadResourceVariable<Model>(script, name, value, objects);
    if (tag == "Audio")
        return ReadResourceVariable<Audio>(script, name, value, objects);
    if (tag == "Font")
        return ReadResourceVariable<Font>(script, name, value, objects);
    if (tag == "Texture")
        return ReadResourceVariable<Texture>(script, name, value, objects);
    // A tag that names no kind: the variable is skipped.
}

// Ends in one of three ways: an empty name stores a null pointer, a loaded resource is stored at
// once, and any other name is recorded for HandleResourceReadyEvent to bind.
template <typename T>
void ScriptComponent::ReadResourceVariable(const std::string& script, const std::string& name, const json& value,
                                           GFactory* objects)
{
    const std::string resource = value.get<std::string>();
    ExposeVariableMap& variables = m_exposeVariables[script];
    if (resource.empty())
    {
        // The cast keeps the kind: the variable still holds a T*, so it is saved again under the
        // same tag.
        variables.insert_or_assign(name, ExposeVariable(static_cast<T*>(nullptr)));
        return;
    }
    ResourceManager* resources = m_scriptManager ? m_scriptManager->GetResourceManager() : nullptr;
    if (T* found = resources ? resources->GetResource<T>(resource) : nullptr)
    {
        variables.insert_or_assign(name, ExposeVariable(found));
        return;
    }
    // During an asynchronous load the owner lives in the pool being filled.
    GameObject* waiting = objects ? &objects->at(GetAttachedGOID()) : GetOwner();
    if (resources && waiting)
        resources->WaitForLoadNotification(waiting, resource);
    // Nothing is stored under the variable's name meanwhile, since Bind uses emplace, which would
    // keep an existing entry. The record is added even when no wait could be requested.
    m_pendingResourceVariables.push_back({resource, script, name});
}
}
