// Which open file descriptor of a process names a file, as /proc shows it
// (Linux); of a program under qemu-user too, whose opens are qemu's own.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <system_error>

// The open file descriptor of process pid (0: this one) that names path, or -1.
inline int descriptor_of(pid_t pid, const std::filesystem::path& path)
{
    namespace fs = std::filesystem;
    const fs::path fds = pid ? fs::path("/proc") / std::to_string(pid) / "fd" : fs::path("/proc/self/fd");
    std::error_code error;
    const fs::path target = fs::canonical(path, error);
    if (error)
        return -1;
    for (const fs::directory_entry& entry : fs::directory_iterator(fds, error)) {
        std::error_code unreadable;
        if (fs::read_symlink(entry.path(), unreadable) == target)
            return std::stoi(entry.path().filename().string());
    }
    return -1;
}
