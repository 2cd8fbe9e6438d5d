#pragma once

namespace OrvaneEngine
{
// Base of every event. An event has no tag of its own: delivery and pooling go by its
// exact dynamic type, so a listener for one type never receives another.
class Event
{
public:
    virtual ~Event() = default;
};
}
