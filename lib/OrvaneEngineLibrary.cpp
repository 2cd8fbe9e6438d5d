// The shared library deliverable: the whole engine for an editor host.
#include "Core/BuildKind.h"

namespace
{
// Fixed once, when the host loads the library, before it constructs the engine.
const bool g_buildKindSet = [] {
    OrvaneEngine::SetBuildKind(OrvaneEngine::BuildKind::SharedLibrary);
    return true;
}();
}
