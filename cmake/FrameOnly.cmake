# The parts that build without Xerces: the interfaces, qernplugin2, the plugin frame (the
# entry points and the fixed-answer services) and the text and lexical utilities. It is
# the Windows build check: compiled with a mingw-w64 cross compiler, it proves the export
# macros and the platform header against the Windows runtime. No tests, tools or install.
find_package(Boost 1.67 QUIET)
if(NOT Boost_FOUND)
  # Only header-only Boost libraries are used, and a cross toolchain brings no Boost, so
  # the build machine's headers serve. They are reached through a folder that holds
  # nothing but them: the machine's include folder itself would hide the target's C
  # library headers.
  find_path(QERN_BUILD_MACHINE_BOOST_DIR boost/version.hpp NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  set(borrowed ${PROJECT_BINARY_DIR}/borrowed-include)
  file(MAKE_DIRECTORY ${borrowed})
  file(CREATE_LINK ${QERN_BUILD_MACHINE_BOOST_DIR}/boost ${borrowed}/boost SYMBOLIC)
  add_library(Boost::headers INTERFACE IMPORTED)
  set_target_properties(Boost::headers PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${borrowed})
endif()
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
