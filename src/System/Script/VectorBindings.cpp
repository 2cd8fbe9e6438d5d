// The vector classes: std::vector of one element type, Lua-owned, with element references
// that keep their vector alive and find their element again at every use.
#include "System/Script/ScriptBindings.h"

#include "Core/OEGORef.h"
#include "Core/OutOfRange.h"
#include "Platform/LuaBind/LuaBind.h"
#include "System/General/RayCastHit.h"
#include "System/Math/Vec2.h"
#include "System/Math/Vec3.h"

#include <cstddef>
#include <vector>

namespace OrvaneEngine
{
namespace
{
// The fallback is null, so a new element type needs its own name below as well as an instantiation
// at the end.
template <typename T>
constexpr const char* kVectorName = nullptr;
template <> constexpr const char* kVectorName<OEGORef> = "VectorOEGORef";
template <> constexpr const char* kVectorName<RayCastHit> = "VectorRayCastHit";
template <> constexpr const char* kVectorName<unsigned> = "VectorUnsigned";
template <> constexpr const char* kVectorName<Vec3> = "VectorVec3";
template <> constexpr const char* kVectorName<Vec2> = "VectorVec2";

// Guards Front, Back and PopBack, which std::vector leaves undefined when it is empty.
template <typename T>
void RequireElements(const std::vector<T>& elements)
{
    if (elements.empty())
        ThrowBadSubscript();
}
}

template <typename T>
void RegisterVectorBindings(lua_State* L)
{
    using Elements = std::vector<T>;
    // The AddElement functions return a position, not a reference: a PushBack may move the
    // storage, and a position outlasts that. The plus sign turns each lambda into a plain function
    // pointer.
    LuaBind::GetGlobalNamespace(L)
        .BeginClass<Elements>(kVectorName<T>)
        .template AddConstructor<>()
        .AddElement("At", +[](const Elements& elements, std::size_t index) {
            // Indices start at 0, unlike Lua's own tables: with three elements 0 to 2 pass and 3
            // is refused.
            if (index >= elements.size())
                ThrowBadSubscript();
            return index;
        })
        .AddFunction("Clear", [](Elements& elements) { elements.clear(); })
        .AddElement("Front", +[](const Elements& elements) -> std::size_t {
            // The lambda spells out its return type because a bare 0 would make it int, not
            // std::size_t.
            RequireElements(elements);
            return 0;
        })
        .AddFunction("PushBack", [](Elements& elements, const T& element) { elements.push_back(element); })
        .AddFunction("PopBack", [](Elements& elements) {
            RequireElements(elements);
            elements.pop_back();
        })
        .AddElement("Back", +[](const Elements& elements) {
            // Must come first: on an empty vector, size() - 1 would wrap round to the largest
            // std::size_t.
            RequireElements(elements);
            return elements.size() - 1;
        })
        .AddFunction("Size", [](const Elements& elements) { return static_cast<unsigned>(elements.size()); });
}

// The template's body is visible only in this source file, so other files can link only to the
// element types instantiated here.
template void RegisterVectorBindings<OEGORef>(lua_State* L);
template void RegisterVectorBindings<RayCastHit>(lua_State* L);
template void RegisterVectorBindings<unsigned>(lua_State* L);
template void RegisterVectorBindings<Vec3>(lua_State* L);
template void RegisterVectorBindings<Vec2>(lua_State* L);
}
