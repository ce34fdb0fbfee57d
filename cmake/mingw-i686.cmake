# Cross build for 32-bit Windows with mingw-w64 (Debian's g++-mingw-w64-i686). Xerces and
# GoogleTest come from scripts/windows-deps.sh, built into QERN_MINGW_DEPS_DIR.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

# The POSIX threads flavour of the compiler: the win32 flavour of this gcc has no
# std::thread, which the tests use.
set(QERN_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${QERN_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QERN_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${QERN_MINGW_PREFIX}-windres)

# Headers and libraries come from the target's own folders, never from the build machine;
# programs (the build tools) from the build machine only.
set(CMAKE_FIND_ROOT_PATH /usr/${QERN_MINGW_PREFIX})
if(QERN_MINGW_DEPS_DIR)
  list(APPEND CMAKE_FIND_ROOT_PATH ${QERN_MINGW_DEPS_DIR})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
