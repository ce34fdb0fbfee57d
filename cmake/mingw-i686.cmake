# Cross build for 32-bit Windows with mingw-w64 (Debian's g++-mingw-w64-i686). Only the
# parts that need no Xerces build this way: use it with QERN_FRAME_ONLY.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(QERN_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${QERN_MINGW_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${QERN_MINGW_PREFIX}-g++)
set(CMAKE_RC_COMPILER ${QERN_MINGW_PREFIX}-windres)

# Headers and libraries come from the target's own folder, never from the build machine;
# programs (the build tools) from the build machine only.
set(CMAKE_FIND_ROOT_PATH /usr/${QERN_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
