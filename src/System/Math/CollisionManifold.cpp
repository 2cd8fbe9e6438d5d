/*
 * Copies the contact result and keys; other members keep their defaults.
 */
#include "System/Math/CollisionManifold.h"

namespace OrvaneEngine
{
CollisionManifold::CollisionManifold(unsigned int keyA, unsigned int keyB, const Collision& collision)
    : m_collision(collision), keyA(keyA), keyB(keyB)
{
}
}
