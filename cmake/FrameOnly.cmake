# The parts that build without Xerces: the interfaces, qernplugin2, the plugin frame (the
# entry points and the fixed-answer services) and the text and lexical utilities. It shows
# that the frame stands without Xerces, on any toolchain, the mingw-w64 one included. No
# tests, tools or install.
include(cmake/BuildMachineBoost.cmake)
target_link_libraries(qern_core PUBLIC Boost::headers)

# NumberText holds the number rules that Lexical's conversions use.
target_sources(qern_core PRIVATE
  util/InfoSeparatorWriter.cpp
  util/Lexical.cpp
  util/NumberText.cpp
  util/Text.cpp
)
add_subdirectory(plugin)

# The platform header is header-only; a source of its own makes the compiler read it.
if(EXISTS ${PROJECT_SOURCE_DIR}/util/Platform.h)
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/PlatformCheck.cpp
    CONTENT "#include \"util/Platform.h\"\n")
  target_sources(qern_core PRIVATE ${PROJECT_BINARY_DIR}/PlatformCheck.cpp)
endif()
