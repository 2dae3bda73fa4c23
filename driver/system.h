// What the driver does differently on each system: where its arguments come
// from, how the file is opened and where messages go. One implementation per
// system, picked by the build.
#pragma once
#include <cstdio>

// Called first: may replace the arguments (with UTF-8 ones) and take charge
// of standard error.
void system_start(int* argc, char*** argv);
// Opens the file read-only for the cache, or reports "NAME: reason" on
// standard error and returns null.
FILE* open_viewable(const char* name);
// Called last with the exit status, which it returns.
int system_end(int status);
