#include "System/GameObjects/GameObjectFactory.h"

#include "Core/OEGORef.h"

namespace OrvaneEngine
{
GameObjectFactory::GameObjectFactory() : m_gameObjects(this, kPageSize)
{
    OEGORef::SetGameObjectFactory(this);
}

GameObjectFactory::~GameObjectFactory()
{
    // References must not resolve through a factory that is gone.
    if (OEGORef::pGOFactory == this)
        OEGORef::SetGameObjectFactory(nullptr);
}
}
