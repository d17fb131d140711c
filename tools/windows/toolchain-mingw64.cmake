# CMake toolchain file for the Windows build: 64-bit Windows through Debian's
# mingw-w64 cross compilers (the POSIX-threads variant, so std::thread and
# std::mutex work), with the C and C++ runtimes linked in statically, and
# the built programs (tests, test discovery) run here under Wine.
#
#   prefix=$(tools/setup-deps.sh windows | tail -n 1)
#   cmake -S . -B build-windows -G Ninja \
#         -DCMAKE_TOOLCHAIN_FILE=tools/windows/toolchain-mingw64.cmake \
#         -DCMAKE_PREFIX_PATH="$prefix"
#
# Libraries, headers and CMake packages are looked for only under the
# mingw-w64 system root and under the prefixes given in CMAKE_PREFIX_PATH
# (the private SDL3 build), never on the host.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PELTERWICK_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PELTERWICK_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PELTERWICK_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${PELTERWICK_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${PELTERWICK_MINGW_TRIPLE} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config sees the private prefixes' .pc files and nothing of the host's.
set(PELTERWICK_PKG_CONFIG_LIBDIR)
foreach(p ${CMAKE_PREFIX_PATH})
  list(APPEND PELTERWICK_PKG_CONFIG_LIBDIR ${p}/lib/pkgconfig ${p}/share/pkgconfig)
endforeach()
list(APPEND PELTERWICK_PKG_CONFIG_LIBDIR /usr/${PELTERWICK_MINGW_TRIPLE}/lib/pkgconfig)
string(REPLACE ";" ":" PELTERWICK_PKG_CONFIG_LIBDIR "${PELTERWICK_PKG_CONFIG_LIBDIR}")
set(ENV{PKG_CONFIG_LIBDIR} "${PELTERWICK_PKG_CONFIG_LIBDIR}")
set(ENV{PKG_CONFIG_PATH} "")

# No libgcc_s_seh-1.dll, libstdc++-6.dll or libwinpthread-1.dll to ship:
# executables link every runtime statically (the DLLs they use, SDL3 and the
# others, stay DLLs through their import libraries), DLLs link libgcc and
# libstdc++ statically.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")

# Built programs run under Wine, each build tree with a Wine prefix of its
# own (see wine-run.sh and wine-env.sh), finding the prefixes' DLLs.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh --prefix ${CMAKE_BINARY_DIR}/wine-prefix)
foreach(p ${CMAKE_PREFIX_PATH})
  list(APPEND CMAKE_CROSSCOMPILING_EMULATOR --dll-dir ${p}/bin)
endforeach()
