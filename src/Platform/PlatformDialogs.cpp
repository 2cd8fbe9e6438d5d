/*
 * Shows message boxes through SDL and file choosers through a zenity child process, both blocking
 * the caller until the person answers. Each dialog asks IsHeadless first, so an unattended run
 * gets its answer at once. ShowFileDialog builds an argument list, RunForOutput runs it and
 * collects what it prints, and the path comes back in engine form. No state is kept between calls.
 */
#include "Platform/PlatformDialogs.h"

#include "Platform/PlatformPath.h"
#include "Platform/SdlHandles.h"

#include <SDL.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace OrvaneEngine::PlatformDialogs
{
bool IsHeadless()
{
    const char* value = std::getenv("ORVANE_HEADLESS");
    // Unset, empty and "0" mean a person is there; any other value, even "false", means headless.
    return value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
}

bool ShowMessageBox(WindowHandle owner, MessageBoxKind kind, const std::string& caption,
                    const std::string& text)
{
    if (IsHeadless())
    {
        std::cout << caption << " : " << text << std::endl;
        return false;
    }

    SDL_MessageBoxData box{};
    box.window = ToSdl(owner);
    box.title = caption.c_str();
    box.message = text.c_str();
    const SDL_MessageBoxButtonData ok{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "OK"};
    const SDL_MessageBoxButtonData yesNo[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Yes"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"},
    };
    switch (kind)
    {
    case MessageBoxKind::Information:
        box.flags = SDL_MESSAGEBOX_INFORMATION;
        box.numbuttons = 1;
        box.buttons = &ok;
        break;
    case MessageBoxKind::Error:
        box.flags = SDL_MESSAGEBOX_ERROR;
        box.numbuttons = 1;
        box.buttons = &ok;
        break;
    case MessageBoxKind::WarningYesNo:
        box.flags = SDL_MESSAGEBOX_WARNING;
        box.numbuttons = 2;
        box.buttons = yesNo;
        break;
    }
    int answer = 0;
    // Without a box the text still reaches standard output, and the answer is no, as in a headless
    // run.
    if (SDL_ShowMessageBox(&box, &answer) != 0)
    {
        std::cout << caption << " : " << text << std::endl;
        return false;
    }
    // OK has id 1 as well, so the kind is tested too: pressing OK on an Error box returns false.
    return kind == MessageBoxKind::WarningYesNo && answer == 1;
}

namespace
{
// Runs a program with an argument list (no shell) and returns its standard output, or
// nothing when it could not be started or did not exit with 0.
std::optional<std::string> RunForOutput(const std::vector<std::string>& args)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return std::nullopt;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the pipe's write end; the two original descriptors are
    // then closed in the child.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);

    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    // posix_spawnp finds the end of the list by this null. The other pointers borrow the strings
    // in args, which outlive the call.
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write end before reading, or read would never report end of file.
    close(pipeFds[1]);
    if (spawned != 0)
    {
        close(pipeFds[0]);
        std::cout << "Dialog Error : " << args[0] << " could not be started" << std::endl;
        return std::nullopt;
    }

    std::string output;
    char buffer[512];
    for (;;)
    {
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n > 0)
            output.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    close(pipeFds[0]);

    int status = 0;
    // Collects the child's exit status, which also keeps it from staying behind as a zombie; a
    // wait cut short by a signal is repeated.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    // zenity exits with 1 on cancel, so a cancelled choice becomes nothing here, with no error
    // printed.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return output;
}
}

std::optional<std::string> ShowFileDialog(bool save, const std::vector<FileFilter>& filters)
{
    if (IsHeadless())
        return std::nullopt;

    std::vector<std::string> args = {"zenity", "--file-selection"};
    if (save)
    {
        args.push_back("--save");
        args.push_back("--confirm-overwrite");
    }
    for (const FileFilter& filter : filters)
    {
        // Description "Levels" with patterns "*.lvl" and "*.bak" gives "--file-filter=Levels |
        // *.lvl *.bak". No shell is involved, so the stars reach zenity unexpanded.
        std::string argument = "--file-filter=" + filter.description + " |";
        for (const std::string& pattern : filter.patterns)
            argument += " " + pattern;
        args.push_back(argument);
    }

    std::optional<std::string> picked = RunForOutput(args);
    if (!picked)
        return std::nullopt;
    // zenity ends the path with a newline, which is not part of the name.
    while (!picked->empty() && (picked->back() == '\n' || picked->back() == '\r'))
        picked->pop_back();
    if (picked->empty())
        return std::nullopt;
    return PlatformPath::FromNativePath(*picked);
}
}
