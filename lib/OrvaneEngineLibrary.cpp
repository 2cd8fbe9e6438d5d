// The shared library deliverable: the whole engine for an editor host.
#include "Core/BuildKind.h"
#include "Platform/PlatformSignals.h"

namespace
{
// Fixed once, when the host loads the library, before it constructs the engine or its window.
const bool g_buildKindSet = [] {
    OrvaneEngine::SetBuildKind(OrvaneEngine::BuildKind::SharedLibrary);
    // The host owns its signals: SIGTERM must still end it, not become an unread quit event.
    OrvaneEngine::PlatformSignals::LeaveSignalsToHost();
    return true;
}();
}
