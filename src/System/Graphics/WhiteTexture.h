#pragma once

namespace OrvaneEngine
{
// The 1 x 1 white texture that effects sample when they have no texture of their own. One
// per engine, made and deleted on the GL thread by the system that owns it; the effects
// read its name through Current().
class WhiteTexture
{
public:
    WhiteTexture() = default;
    WhiteTexture(const WhiteTexture&) = delete;
    WhiteTexture& operator=(const WhiteTexture&) = delete;
    // No GL call here: the context may be gone; the owner releases it on the GL thread.
    ~WhiteTexture() = default;

    // Makes the texture when there is none and makes it the current one.
    void Create();
    // Deletes it; the current name becomes 0 when it was this one.
    void Release();
    unsigned GetName() const { return m_name; }

    // The name of the texture made last and still alive, 0 when none.
    static unsigned Current();

private:
    unsigned m_name = 0;
};
}
