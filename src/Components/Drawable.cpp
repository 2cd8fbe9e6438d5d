#include "Components/Drawable.h"

namespace OrvaneEngine
{
// Out of line, so the library carries the class's type information.
Drawable::~Drawable() = default;
}
