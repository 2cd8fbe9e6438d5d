#pragma once

#include "Components/RecordComponent.h"

namespace OrvaneEngine
{
// Its fields come with the rendering subsystem.
class PointLight : public RecordComponent
{
};
}
