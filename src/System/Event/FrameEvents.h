#pragma once

#include "System/Event/Event.h"

namespace OrvaneEngine
{
// The frame chain on the system event manager. None of them carries a payload.

// Frame stage 1: destroy marked objects, deliver the queues, start the sync points.
class StartSyncEvent : public Event
{
};

// Counts the second sync point; posted when the action update and the physics step end.
class PhysicsSyncEvent : public Event
{
};

// Counts the third sync point; posted when the particle, trail and audio updates end.
class GameSyncEvent : public Event
{
};

// Frame end.
class EventSyncEvent : public Event
{
};

// One physics island task has finished.
class PhysicsUpdateEvent : public Event
{
};

// One page task of T has finished (particle emitters; animations never post it).
template <typename T>
class PageTaskDoneEvent : public Event
{
};
}
