#pragma once

#include "System/Event/Event.h"

namespace OrvaneEngine
{
// Subscription keys of the script callbacks; nothing in the engine posts them yet.
class MouseClickEvent : public Event
{
};

class MouseDownEvent : public Event
{
};

class MouseUpEvent : public Event
{
};

class MouseOverEvent : public Event
{
};

class MouseEnterEvent : public Event
{
};

class MouseExitEvent : public Event
{
};

// Script classes exist for these two; no callback receives them.
class MousePressedEvent : public Event
{
};

class MouseReleasedEvent : public Event
{
};
}
