/*
 * Starts the game program with its standard output sent to a log file, and later collects its exit
 * code together with that text. A pid of 0 means there is nothing to wait for, either because the
 * spawn failed or because Wait has already collected the process. That is how the destructor
 * avoids waiting a second time.
 */
#include "Support/GameProcess.h"

#include "Support/ScopedEnv.h"
#include "Support/XWindows.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace OrvaneTest
{
GameProcess::GameProcess(const std::filesystem::path& folder) : m_log((folder / "game-output.txt").string())
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, m_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The program unloads the GL driver before a sanitizer build's leak check, whose
    // suppressions then cannot name the driver's own allocations.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    // Appended last because a later setting overrides an earlier one of the same name; the
    // caller's other options stay in force.
    const std::string options = std::string(sanitizer ? sanitizer : "") + ":detect_leaks=0";
    // The child gets its environment from environ at the spawn, so the variable must be set before
    // that call.
    ScopedEnv leaks("ASAN_OPTIONS", options.c_str());
    char* argv[] = {const_cast<char*>(ORVANE_GAME_PROGRAM), nullptr};
    if (posix_spawn(&m_pid, ORVANE_GAME_PROGRAM, &actions, nullptr, argv, environ) != 0)
        m_pid = 0;
    posix_spawn_file_actions_destroy(&actions);
}

GameProcess::~GameProcess()
{
    if (m_pid != 0)
        Wait();
}

unsigned long GameProcess::Window() const
{
    return m_pid ? FindProcessWindow(m_pid, "Molvy Trask!", 120) : 0;
}

std::string GameProcess::Output() const
{
    // Opened anew on each call, so it also works while the game is running; a missing or empty
    // file gives an empty string.
    std::ifstream in(m_log);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

GameRun GameProcess::Wait()
{
    GameRun ran;
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    pid_t waited = 0;
    // With WNOHANG, waitpid returns 0 while the child still runs, so the loop ends on an exit, on
    // an error or at the deadline.
    while (m_pid != 0 && (waited = waitpid(m_pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (m_pid != 0 && waited == 0)
    {
        kill(m_pid, SIGKILL);
        // The blocking wait collects the killed child, so no zombie is left; the code stays -1.
        waitpid(m_pid, &status, 0);
        ran.output = "(the game did not end and was killed)\n";
    }
    else if (waited == m_pid && WIFEXITED(status))
        ran.code = WEXITSTATUS(status);
    m_pid = 0;
    ran.output += Output();
    return ran;
}
}
