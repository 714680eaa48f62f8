# Cross build for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-
# x86-64-posix): one static quartermaster.exe, no DLLs beside it.
#   cmake -S . -B build-windows \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# The tests run under wine (wine64), which ctest starts them with.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QM_MINGW_PREFIX x86_64-w64-mingw32)

# The posix thread model's compilers: std::thread and std::mutex, which
# the win32 model's libstdc++ lacks.
find_program(CMAKE_CXX_COMPILER NAMES ${QM_MINGW_PREFIX}-g++-posix
             ${QM_MINGW_PREFIX}-g++ REQUIRED)
find_program(CMAKE_C_COMPILER NAMES ${QM_MINGW_PREFIX}-gcc-posix
             ${QM_MINGW_PREFIX}-gcc REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${QM_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QM_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# wine runs what the build makes: ctest's tests and gtest_discover_tests'
# listing, in a wine prefix of the build's own (made at its first run, which
# takes some seconds), quietly. Debian's wine64 package has no `wine` on
# PATH.
find_program(QM_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(QM_WINE NAMES wine64 wine)
if(QM_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPREFIX=${CMAKE_BINARY_DIR}/wine
      WINEDEBUG=-all ${QM_WINE})
endif()

# Every program static: the C and C++ runtimes and winpthreads inside the
# exe, which then runs on any 64-bit Windows (and under wine) without DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
