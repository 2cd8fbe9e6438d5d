/*
 * Helpers for tests that need a display or a second program. One holds the software GL driver in
 * memory, one turns an SDL window into its X11 id, and one spawns a program and blocks until it
 * ends. They share no state with each other.
 */
#include "Support/Display.h"

#include <SDL_syswm.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace OrvaneTest
{
void PinGlDriver()
{
    // A function-local static runs its initializer once, so later calls cost nothing.
    // RTLD_NODELETE keeps the library mapped whatever closes it later, which is why the handle can
    // be dropped.
    static const bool pinned = [] {
        for (const char* path : {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "swrast_dri.so"})
            if (dlopen(path, RTLD_NOW | RTLD_NODELETE) != nullptr)
                return true;
        return false;
    }();
    (void)pinned;
}

unsigned long X11WindowId(SDL_Window* window)
{
    SDL_SysWMinfo info{};
    // SDL reads the version from the struct to know its layout, so it has to be filled in before
    // the query.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return 0;
    return static_cast<unsigned long>(info.info.x11.window);
}

int RunProgram(const std::vector<std::string>& args, const std::string& output)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Unless asked for, its output would only clutter the test log.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output.empty())
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    else
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}
}
