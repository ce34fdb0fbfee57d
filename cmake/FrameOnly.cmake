# The parts that build without Xerces: the interfaces, qernplugin2, the utility layer and
# the plugin frame (the entry points and the fixed-answer services). It shows that the
# frame stands without Xerces, on any toolchain, the mingw-w64 one included. The layers
# are the very targets of the full build; no tests, tools or install.
include(cmake/BuildMachineBoost.cmake)

add_subdirectory(util)
add_subdirectory(plugin)

# The platform header is header-only; a source of its own makes the compiler read it.
if(EXISTS ${PROJECT_SOURCE_DIR}/util/Platform.h)
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/PlatformCheck.cpp
    CONTENT "#include \"util/Platform.h\"\n")
  target_sources(qern_util PRIVATE ${PROJECT_BINARY_DIR}/PlatformCheck.cpp)
endif()
