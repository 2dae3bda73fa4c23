// An anonymous temporary file, open for reading and writing in binary mode
// and gone once closed, or null. Where it lives differs by system
// (temporary_file_posix.cpp and temporary_file_windows.cpp); the build links one.
#pragma once
#include <cstdio>

FILE* temporary_file();
