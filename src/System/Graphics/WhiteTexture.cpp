/*
 * Keeps one opaque white texel on the GPU and publishes its name through an atomic, so Current()
 * needs neither the object nor a GL call.
 */
#include "System/Graphics/WhiteTexture.h"

#include <GL/glew.h>

#include <atomic>

namespace OrvaneEngine
{
namespace
{
std::atomic<unsigned> s_current{0};
}

void WhiteTexture::Create()
{
    if (m_name == 0)
    {
        const unsigned char texel[4] = {255, 255, 255, 255};
        glGenTextures(1, &m_name);
        glBindTexture(GL_TEXTURE_2D, m_name);
        // A 1 x 1 level is a whole mipmap chain: the default sampling finds it complete.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    s_current.store(m_name);
}

void WhiteTexture::Release()
{
    if (m_name == 0)
        return;
    unsigned mine = m_name;
    // Clears the name only while it is still this one: releasing 5 after 7 was made leaves 7
    // current.
    s_current.compare_exchange_strong(mine, 0u);
    glDeleteTextures(1, &m_name);
    m_name = 0;
}

unsigned WhiteTexture::Current()
{
    return s_current.load();
}
}
