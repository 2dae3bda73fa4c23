// The driver on Windows. SDL's start-up code hands over arguments in the ANSI
// code page, so they are taken again from the wide command line, as UTF-8,
// which is what the cache, the caption and the status line get, as on Linux.
// The file is opened through the wide API in binary mode. Messages are
// Linux's, byte for byte; where standard error goes nowhere (a program
// without a console, started from Explorer), they are caught and a failed
// start shows them in a message box.
#include "driver/system.h"

#include <windows.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

std::vector<std::string> arguments;
std::vector<char*> argument_pointers;
// The file standard error is caught in, or empty when it goes somewhere,
// and a descriptor of it to read it back with.
std::wstring caught_path;
int caught_fd = -1;

std::string to_utf8(const wchar_t* text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string result(size_t(size > 0 ? size : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), size, nullptr, nullptr);
    result.pop_back();
    return result;
}

std::wstring to_wide(const char* text)
{
    const int size = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring result(size_t(size > 0 ? size : 1), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, result.data(), size);
    result.pop_back();
    return result;
}

// The C runtime's texts differ from Linux's for some errors.
struct ErrorText {
    int error;
    const char* text;
};
// error         text
constexpr ErrorText ERROR_TEXTS[] = {
    {ENOENT, "No such file or directory"},
    {EACCES, "Permission denied"},
    {EISDIR, "Is a directory"},
    {ENAMETOOLONG, "File name too long"},
    {EINVAL, "Invalid argument"},
    {EMFILE, "Too many open files"},
};

void report(const char* name, int error)
{
    const char* text = std::strerror(error);
    for (const ErrorText& entry : ERROR_TEXTS)
        if (entry.error == error)
            text = entry.text;
    if (*name)
        std::fprintf(stderr, "%s: %s\n", name, text);
    else
        std::fprintf(stderr, "%s\n", text);
}

// Windows refuses a name with a component longer than its file systems hold
// as a name not found; Linux says why.
constexpr size_t NAME_MAX_UNITS = 255;

bool has_overlong_component(const std::wstring& path)
{
    size_t length = 0;
    for (wchar_t unit : path) {
        length = unit == L'\\' || unit == L'/' ? 0 : length + 1;
        if (length > NAME_MAX_UNITS)
            return true;
    }
    return false;
}

bool stderr_goes_somewhere()
{
    const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    return handle && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// Standard error goes into a temporary file. The C runtime marks the stream
// of a program started without one as having no descriptor, and will not
// reopen it, so the file takes descriptor 2 and the stream is pointed at it.
void catch_stderr()
{
    wchar_t directory[MAX_PATH + 1];
    wchar_t path[MAX_PATH + 1];
    if (!GetTempPathW(MAX_PATH + 1, directory) || !GetTempFileNameW(directory, L"pelk", 0, path))
        return;
    const int fd = _wopen(path, _O_RDWR | _O_BINARY | _O_TRUNC | _O_NOINHERIT);
    if (fd >= 0 && _dup2(fd, 2) == 0) {
        stderr->_file = 2;
        caught_fd = fd;
        caught_path = path;
        return;
    }
    if (fd >= 0)
        _close(fd);
    DeleteFileW(path);
}

// The caught text, read back from the start.
std::string caught_text()
{
    std::string text;
    std::fflush(stderr);
    _lseek(caught_fd, 0, SEEK_SET);
    char buffer[4096];
    int got;
    while ((got = _read(caught_fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, size_t(got));
    return text;
}

} // namespace

void system_start(int* argc, char*** argv)
{
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide) {
        for (int i = 0; i < count; ++i)
            arguments.push_back(to_utf8(wide[i]));
        LocalFree(wide);
        for (std::string& argument : arguments)
            argument_pointers.push_back(argument.data());
        argument_pointers.push_back(nullptr);
        *argc = count;
        *argv = argument_pointers.data();
    }
    if (stderr_goes_somewhere())
        _setmode(_fileno(stderr), _O_BINARY);
    else
        catch_stderr();
}

int system_end(int status)
{
    if (caught_path.empty())
        return status;
    if (status != 0) {
        const std::wstring text = to_wide(caught_text().c_str());
        MessageBoxW(nullptr, text.c_str(), L"Pelk", MB_OK | MB_ICONERROR);
    }
    std::fclose(stderr);
    _close(caught_fd);
    DeleteFileW(caught_path.c_str());
    return status;
}

// A directory cannot be opened at all here (EACCES), so a refused open is
// told apart from one. Devices such as NUL and CON open, but are not files.
FILE* open_viewable(const char* name)
{
    const std::wstring wide = to_wide(name);
    const int fd = _wopen(wide.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) {
        int error = errno;
        struct _stat64 info;
        if (error == EACCES && _wstat64(wide.c_str(), &info) == 0 && (info.st_mode & _S_IFDIR))
            error = EISDIR;
        else if (has_overlong_component(wide))
            error = ENAMETOOLONG;
        report(name, error);
        return nullptr;
    }
    struct _stat64 info;
    if (_fstat64(fd, &info) != 0 || !(info.st_mode & _S_IFREG)) {
        _close(fd);
        std::fprintf(stderr, "%s: Not a regular file or block device\n", name);
        return nullptr;
    }
    FILE* file = _fdopen(fd, "rb");
    if (!file) {
        report(name, errno);
        _close(fd);
    }
    return file;
}
