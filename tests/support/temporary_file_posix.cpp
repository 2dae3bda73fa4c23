/*
 * Leaves creation and deletion on close to the C library's tmpfile.
 */
#include "tests/support/temporary_file.h"

FILE* temporary_file() { return std::tmpfile(); }
