# Only header-only Boost libraries are used, and a cross toolchain brings no Boost, so the
# build machine's headers serve there. They are reached through a folder that holds
# nothing but them: the machine's include folder itself would hide the target's C library
# headers.
find_package(Boost 1.67 QUIET)
if(NOT Boost_FOUND)
  find_path(QERN_BUILD_MACHINE_BOOST_DIR boost/version.hpp NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  set(borrowed ${PROJECT_BINARY_DIR}/borrowed-include)
  file(MAKE_DIRECTORY ${borrowed})
  file(CREATE_LINK ${QERN_BUILD_MACHINE_BOOST_DIR}/boost ${borrowed}/boost SYMBOLIC)
  add_library(Boost::headers INTERFACE IMPORTED)
  set_target_properties(Boost::headers PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${borrowed})
endif()
