# Cross-compiles Pelk for 64-bit Windows with Debian's MinGW-w64 (posix
# threads, which GoogleTest needs), and runs what it builds under Wine.
# PELK_WINDOWS_DEPS: where scripts/build-windows installed SDL and GoogleTest.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${PELK_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} "${PELK_WINDOWS_DEPS}/lib/pkgconfig")

# No DLLs of the compiler's to ship: its run-time libraries go into each
# program, so pelk.exe needs only SDL.dll and what Windows has. Only what a
# program uses of them: the whole of winpthreads would bring its version
# resource, which would stand beside the program's own.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PELK_WINDOWS_DEPS)
