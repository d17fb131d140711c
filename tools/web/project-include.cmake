# Read by CMake at every project() of the web libraries' build
# (-DCMAKE_PROJECT_INCLUDE). Debian's emscripten toolchain file, with CMake
# 3.25, leaves LINUX set as on the build machine; SDL3_image then asks the
# linker for a version script, which emscripten's does not take. The web is
# not Linux.
set(LINUX OFF)
