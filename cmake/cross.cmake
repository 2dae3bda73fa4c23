# Cross-compiles Pelk for another architecture of Debian's with Debian's
# cross compiler, against the target's packages unpacked into a sysroot, and
# runs what it builds under qemu-user (see scripts/lib/arch.sh, which sets these):
# PELK_CROSS_ARCH: Debian's name of the architecture (arm64, armhf, ...);
# PELK_CROSS_SYSROOT: where the target's packages are unpacked;
# PELK_CROSS_EMULATOR: qemu-user for the architecture;
# PELK_CROSS_MARK (scripts/test-arch): a word of letters, at most 7, written
# into each program's ELF identification, in its padding, which loaders
# ignore: binfmt_misc can then hand only programs so marked to qemu.
foreach(part GNU_TYPE GNU_CPU MULTIARCH)
  execute_process(COMMAND dpkg-architecture -a${PELK_CROSS_ARCH} -qDEB_HOST_${part}
                  OUTPUT_VARIABLE cross_${part} OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
endforeach()
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${cross_GNU_CPU})
set(CMAKE_LIBRARY_ARCHITECTURE ${cross_MULTIARCH})
set(CMAKE_CXX_COMPILER ${cross_GNU_TYPE}-g++)
# The libraries' own dependencies are looked up in the sysroot at link time,
# also in the folders of a library's own (PulseAudio's); the programs keep no
# path of it.
set(cross_libdirs ${PELK_CROSS_SYSROOT}/usr/lib/${cross_MULTIARCH} ${PELK_CROSS_SYSROOT}/lib/${cross_MULTIARCH})
set(cross_link_dirs ${cross_libdirs})
file(GLOB cross_private_libraries ${PELK_CROSS_SYSROOT}/usr/lib/${cross_MULTIARCH}/*/lib*.so*)
foreach(library IN LISTS cross_private_libraries)
  get_filename_component(folder ${library} DIRECTORY)
  list(APPEND cross_link_dirs ${folder})
endforeach()
list(REMOVE_DUPLICATES cross_link_dirs)
list(JOIN cross_link_dirs : cross_rpath_link)
set(CMAKE_EXE_LINKER_FLAGS_INIT "\"-Wl,-rpath-link,${cross_rpath_link}\"")
# The debugging information names the target's headers where the target
# keeps them, as a build against its installed packages would, not in the
# sysroot, whose path differs from one checkout to another; pkg-config may
# name them by the sysroot's real path.
file(REAL_PATH ${PELK_CROSS_SYSROOT} cross_real_sysroot)
add_compile_options(-ffile-prefix-map=${PELK_CROSS_SYSROOT}= -ffile-prefix-map=${cross_real_sysroot}=)
# Nor in the build tree: qemu finds the libraries where the target keeps them,
# and a path in the program would still take its room after installing.
set(CMAKE_SKIP_BUILD_RPATH ON)
set(CMAKE_CROSSCOMPILING_EMULATOR ${PELK_CROSS_EMULATOR} -L ${PELK_CROSS_SYSROOT})
if(PELK_CROSS_MARK)
  set(CMAKE_CXX_LINK_EXECUTABLE
      "<CMAKE_CXX_COMPILER> <FLAGS> <CMAKE_CXX_LINK_FLAGS> <LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES>"
      "sh -c \"printf ${PELK_CROSS_MARK} | dd of=<TARGET> bs=1 seek=9 conv=notrunc status=none\"")
endif()

set(CMAKE_FIND_ROOT_PATH ${PELK_CROSS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# SDL's pkg-config file names its prefix from where it lies (scripts/lib/arch.sh).
set(ENV{PKG_CONFIG_LIBDIR} "${PELK_CROSS_SYSROOT}/usr/lib/${cross_MULTIARCH}/pkgconfig:${PELK_CROSS_SYSROOT}/usr/share/pkgconfig")

list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PELK_CROSS_ARCH PELK_CROSS_SYSROOT PELK_CROSS_EMULATOR)
