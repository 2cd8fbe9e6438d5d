// The exposed variables of a script component: the scan of the declarations, the writing
// of the stored values into the scripts, the library's running read, and the completion
// of variables that waited for an object or a resource.
#include "Components/ScriptComponent.h"

#include "Components/ComponentTypes.h"
#include "Core/BuildKind.h"
#include "Core/OutOfRange.h"
#include "Platform/PlatformPath.h"
#include "System/Event/ResourceEvents.h"
#include "System/GameObjects/GameObjectFactory.h"
#include "System/Graphics/Audio.h"
#include "System/Graphics/Font.h"
#include "System/Graphics/Material.h"
#include "System/Graphics/Model.h"
#include "System/Graphics/Texture.h"
#include "System/Math/Vec3.h"
#include "System/Script/ExposeDeclaration.h"
#include "System/Script/OGameObjectHandler.h"
#include "System/Script/ScriptManager.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>

namespace OrvaneEngine
{
using LuaBind::LuaRef;
namespace Scan = ExposeDeclaration;

namespace
{
// The whole stream into text, a block at a time.
bool ReadAll(std::ifstream& file, std::string& text)
{
    if (!file.is_open())
        return false;
    constexpr std::size_t kBlock = 4096;
    std::size_t size = 0;
    do
    {
        text.resize(size + kBlock);
        file.read(text.data() + size, static_cast<std::streamsize>(kBlock));
        size += static_cast<std::size_t>(file.gcount());
    } while (file);
    text.resize(size);
    return !file.bad();
}

// Calls visit(line) for each line of text (ended by a line feed, a carriage return before
// it dropped) until visit returns false.
template <typename Visit>
void ForEachLine(std::string_view text, Visit&& visit)
{
    while (!text.empty())
    {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!visit(line) || end == std::string_view::npos)
            return;
        text.remove_prefix(end + 1);
    }
}

// The resource kind a ready resource's name ends in, as the handler of that kind.
// False, with nothing stored, for a resource of another kind under such a name.
using BindResource = bool (*)(ExposeVariableMap&, const std::string&, Resource*);

template <typename T>
bool Bind(ExposeVariableMap& variables, const std::string& name, Resource* resource)
{
    T* typed = dynamic_cast<T*>(resource);
    if (typed)
        variables.emplace(name, ExposeVariable(typed));
    return typed != nullptr;
}

BindResource BinderFor(std::string_view name)
{
    if (name.size() < 3)
        return nullptr;
    const std::string_view ending = name.substr(name.size() - 3);
    if (ending == "mat")
        return &Bind<Material>;
    if (ending == "wav" || ending == "ogg")
        return &Bind<Audio>;
    if (ending == "fbx")
        return &Bind<Model>;
    if (ending == "png" || ending == "tga" || ending == "dds")
        return &Bind<Texture>;
    if (ending == "ttf")
        return &Bind<Font>;
    return nullptr;
}

// The running value of a field, as a variable of the stored one's type; false when the
// field does not fit it, or when the type is not copied.
bool RunningValue(const LuaRef& field, const ExposeVariable& stored, ExposeVariableMap& running,
                  const std::string& name)
{
    const auto store = [&](auto value) {
        running.insert_or_assign(name, ExposeVariable(std::move(value)));
        return true;
    };
    if (field.Type() == LUA_TNUMBER)
        return store(static_cast<float>(field.Cast<double>()));
    const TypeInfo type = stored.GetExposeType();
    if (type == typeid(std::string))
        return field.IsString() && store(field.Cast<std::string>());
    if (type == typeid(Vec3))
        return store(field.Cast<Vec3>());
    if (type == typeid(bool))
        return store(field.Cast<bool>());
    // An object the field refers to, or null for nil; read-only references too.
    bool copied = true; // other types are not copied; the read goes on
    TypeList<GameObject, Material, Model, Audio, Font, Texture>::ForEach([&]<typename T>() {
        if (type == typeid(T*))
            copied = store(field.IsNil() ? static_cast<T*>(nullptr) : const_cast<T*>(field.Cast<const T*>()));
    });
    return copied;
}
}

bool ScriptComponent::ReadScriptText(const std::string& script, std::string& text) const
{
    if (IsGameBuild())
    {
        std::ifstream file(PlatformPath::ToNativePath("Scripts\\" + script), std::ios::binary);
        return ReadAll(file, text);
    }
    if (!m_scriptManager)
        return false;
    std::ifstream file = m_scriptManager->GetScriptFile(script);
    return ReadAll(file, text);
}

template <typename T, typename Convert>
ExposeVariableMap::iterator ScriptComponent::MergeExposeVariable(ExposeVariableMap& variables, std::string_view name,
                                                                 Convert&& convert)
{
    const TypeInfo type(typeid(T));
    auto found = variables.find(name);
    if (found == variables.end() || found->second.GetExposeType() != type)
    {
        // A variable of another kind is gone even when the new default fails to convert.
        if (found != variables.end())
            variables.erase(found);
        found = variables.emplace(std::string(name), ExposeVariable(T(convert()))).first;
    }
    m_exposeWriters.try_emplace(type, &WriteExposeVariable<T>);
    return found;
}

ExposeVariableMap::iterator ScriptComponent::MergeDeclaration(ExposeVariableMap& variables, std::string_view name,
                                                          std::string_view value)
{
    using Kind = Scan::Kind;
    switch (Scan::Classify(value))
    {
    case Kind::String:
        return MergeExposeVariable<std::string>(variables, name, [&] { return Scan::ToText(value); });
    case Kind::Vector3:
        return MergeExposeVariable<Vec3>(variables, name, [&] { return Scan::ToVector3(value); });
    case Kind::Float:
        return MergeExposeVariable<float>(variables, name, [&] { return Scan::ToFloat(value); });
    case Kind::False:
        return MergeExposeVariable<bool>(variables, name, [] { return false; });
    case Kind::True:
        return MergeExposeVariable<bool>(variables, name, [] { return true; });
    case Kind::GameObject:
        return MergeExposeVariable<OGameObjectHandler>(variables, name, [] { return OGameObjectHandler(); });
    case Kind::Material:
        return MergeExposeVariable<Material*>(variables, name, [] { return nullptr; });
    case Kind::Model:
        return MergeExposeVariable<Model*>(variables, name, [] { return nullptr; });
    case Kind::Font:
        return MergeExposeVariable<Font*>(variables, name, [] { return nullptr; });
    case Kind::Audio:
        return MergeExposeVariable<Audio*>(variables, name, [] { return nullptr; });
    case Kind::Texture:
        return MergeExposeVariable<Texture*>(variables, name, [] { return nullptr; });
    case Kind::Integer:
        break;
    }
    return MergeExposeVariable<int>(variables, name, [&] { return Scan::ToInteger(value); });
}

void ScriptComponent::ReadExposeVariables(const std::string& script)
{
    std::string text;
    if (!ReadScriptText(script, text))
    {
        std::cout << script << " fail to open" << std::endl;
        return;
    }
    ExposeVariableMap* variables = nullptr;
    const auto scriptVariables = [&]() -> ExposeVariableMap& {
        if (!variables)
            variables = &m_exposeVariables[script];
        return *variables;
    };
    // The variables declared, by their place in the map: the names were compared once.
    std::vector<const ExposeVariableMap::value_type*> seen;
    ForEachLine(text, [&](std::string_view line) {
        if (Scan::EndsScan(line))
            return false;
        if (Scan::IsDeclaration(line))
        {
            const Scan::Declaration declaration = Scan::Cut(line);
            seen.push_back(&*MergeDeclaration(scriptVariables(), declaration.name, declaration.value));
        }
        return true;
    });
    // A variable replaced by a later declaration of another kind leaves its old place in the
    // list: a place no variable that came before the scan can have.
    std::sort(seen.begin(), seen.end());
    std::erase_if(scriptVariables(),
                  [&](const auto& entry) { return !std::binary_search(seen.begin(), seen.end(), &entry); });
}

void ScriptComponent::ReplaceExposeVariables(const std::string& script, LuaRef& table)
{
    const auto found = m_exposeVariables.find(script);
    if (found == m_exposeVariables.end())
        return;
    for (auto& [name, variable] : found->second)
    {
        const auto writer = m_exposeWriters.find(variable.GetExposeType());
        if (writer == m_exposeWriters.end())
            ThrowBadMapKey();
        writer->second(table, name, variable.m_value);
    }
}

void ScriptComponent::ReadRunningExposeVariables()
{
    if (IsGameBuild())
        return;
    m_runningExposeVariables.clear();
    try
    {
        for (const auto& [script, variables] : m_exposeVariables)
        {
            const LuaRef& table = m_callbacks.at(script).entries[ScriptCallbacks::Table];
            ExposeVariableMap& running = m_runningExposeVariables[script];
            for (const auto& [name, variable] : variables)
                if (!RunningValue(table.Get(name), variable, running, name))
                    return;
        }
    }
    catch (const std::exception&)
    {
        // What was copied stays; the host reads it between ticks.
    }
}

void ScriptComponent::HandleResourceReadyEvent(ResourceReadyEvent* event)
{
    Resource* resource = event ? event->GetResource() : nullptr;
    if (!resource)
        return;
    const std::string name = resource->GetName();
    const BindResource bind = BinderFor(name);
    if (!bind)
        return;
    const auto pending = std::find_if(m_pendingResourceVariables.begin(), m_pendingResourceVariables.end(),
                                      [&](const PendingResourceVariable& p) { return p.resource == name; });
    if (pending == m_pendingResourceVariables.end())
        return;
    // One wait per record: the next ready event of the name binds the next one.
    if (bind(m_exposeVariables[pending->script], pending->variable, resource))
        m_pendingResourceVariables.erase(pending);
}

void ScriptComponent::ResolvePendingObjects()
{
    for (const PendingObjectVariable& pending : m_pendingObjectVariables)
    {
        GameObject* object = GetOwner() ? GetOwner()->GetChildFamily(pending.object) : nullptr;
        m_exposeVariables[pending.script].emplace(pending.variable, ExposeVariable(OGameObjectHandler(object)));
    }
    m_pendingObjectVariables.clear();
}

void ScriptComponent::PostDeserialize()
{
    ResolvePendingObjects();
}
}
