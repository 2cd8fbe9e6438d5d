#pragma once

#include "System/Event/Event.h"

namespace OrvaneEngine
{
// The gamepad answers after not answering.
class GamepadConnectEvent : public Event
{
};

// The gamepad stopped answering.
class GamepadDisconnectEvent : public Event
{
};
}
