#pragma once

namespace OrvaneEngine
{
// What the game objects ask of the engine root, which implements it.
class EngineState
{
public:
    virtual ~EngineState() = default;

    // True from the editor host's StartGame until StopGame.
    virtual bool IfGameRunning() const = 0;
};
}
