#include "tests/support/temporary_file.h"

#include <windows.h>

// The C runtime's tmpfile makes its files in the root of the current drive,
// which a user may not write to and where test processes running side by
// side pick the same names; the user's temporary directory gives each a name
// of its own. "D" deletes the file when it is closed.
FILE* temporary_file()
{
    wchar_t directory[MAX_PATH + 1];
    wchar_t path[MAX_PATH + 1];
    if (!GetTempPathW(MAX_PATH + 1, directory) || !GetTempFileNameW(directory, L"pelk", 0, path))
        return nullptr;
    return _wfopen(path, L"w+bD");
}
