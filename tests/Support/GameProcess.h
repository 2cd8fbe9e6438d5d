#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace OrvaneTest
{
struct GameRun
{
    int code = -1;
    std::string output;
};

// The game program as a process of its own, started in the current working directory with
// this process's environment; its standard output goes to a file of the given folder.
class GameProcess
{
public:
    explicit GameProcess(const std::filesystem::path& folder);
    // One that never ends is stopped, so a hung game fails its test instead of the run.
    ~GameProcess();
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    pid_t Pid() const { return m_pid; }
    // Its window, once set up (titled), or 0.
    unsigned long Window() const;
    // What it has written so far.
    std::string Output() const;
    // Its end (killed after three minutes).
    GameRun Wait();

private:
    std::string m_log;
    pid_t m_pid = 0;
};

inline GameRun RunGame(const std::filesystem::path& folder)
{
    return GameProcess(folder).Wait();
}
}
