#pragma once

#include "Core/TypeInfo.h"
#include "System/Action/ActionBase.h"

#include <string>
#include <vector>

namespace OrvaneEngine
{
// One action of a set, as the editor keeps it.
struct ActionTemplate
{
    int actionType = 0;
    TypeInfo tweenType = typeid(ActionBase);
    TypeInfo ownerType = typeid(ActionBase);
    int indexFunction = 0; // the setter's index in the action system's library
};

// A named template of actions, saved as "Actions\<name>.aset".
struct ActionSet
{
    std::string name;
    std::vector<ActionTemplate> templates;
};
}
