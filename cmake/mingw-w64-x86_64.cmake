# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 compilers (the
# posix-thread flavour, which std::thread and Qt need).
#
# The libraries built for Windows live in separate prefixes outside the source
# tree. Pass them as a list: -DOVERLAY_WIN_PREFIJOS="/a;/b". Each one becomes a
# find root, so find_package, find_library and pkg-config see those prefixes
# and the MinGW sysroot, never the build machine's own Linux libraries.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(triplete x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triplete}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triplete}-g++-posix)
set(CMAKE_RC_COMPILER ${triplete}-windres)
set(CMAKE_ASM_NASM_COMPILER nasm)

# try_compile projects reload this file; they need the prefixes too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES OVERLAY_WIN_PREFIJOS)

set(CMAKE_FIND_ROOT_PATH /usr/${triplete} ${OVERLAY_WIN_PREFIJOS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config must read only the .pc files of the Windows prefixes.
set(pc_dirs "")
foreach(prefijo IN LISTS OVERLAY_WIN_PREFIJOS)
  list(APPEND pc_dirs "${prefijo}/lib/pkgconfig")
endforeach()
string(REPLACE ";" ":" pc_dirs "${pc_dirs}")
set(ENV{PKG_CONFIG_LIBDIR} "${pc_dirs}")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
