// Whether this machine starts the programs built. Those of another
// architecture start only where binfmt_misc hands them to an emulator (a
// cross build's tests under qemu-user); where it cannot be had, the tests that
// start them are skipped with this reason.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

// Empty where PROGRAM starts (it runs with no arguments), else why it cannot.
// An emulator may report a failed start only as the child's status 127, the
// shell's "not started", which no program of Pelk's ends with.
inline std::string why_program_cannot_start(const char* program)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>(program), nullptr};
    pid_t pid = 0;
    const int error = posix_spawn(&pid, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (error == 0)
        waitpid(pid, &status, 0);
    if (error == ENOEXEC || (error == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 127))
        return std::string(program) +
               " cannot start here (a program of another architecture, and no binfmt_misc to run it under an emulator)";
    if (error != 0)
        return std::string(program) + " cannot start: " + std::strerror(error);
    return {};
}
