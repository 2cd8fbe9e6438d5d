#pragma once

#include "Components/RecordComponent.h"

namespace OrvaneEngine
{
// Its fields come with the physics system.
class Rigidbody : public RecordComponent
{
};
}
