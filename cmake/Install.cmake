# Installs the plugin, the interface library, the host tool with its Land table, the
# layers with their public headers, a package configuration and pkg-config files.
include(CMakePackageConfigHelpers)

set(QERN_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/checkKovaroDatenbereitstellung)
set(QERN_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/checkKovaroDatenbereitstellung)

get_property(QERN_LAYERS GLOBAL PROPERTY QERN_LAYERS)
install(TARGETS qernplugin2 ${QERN_LAYERS} qern_core EXPORT checkKovaroDatenbereitstellungTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS checkKovaroDatenbereitstellung LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS qern-xml qern-host RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Windows finds a program's DLLs beside it; without the compiler's runtime there, none of
# the installed programs would start.
if(QERN_RUNTIME_DLLS)
  install(FILES ${QERN_RUNTIME_DLLS} DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(FILES host/data/land-table.csv DESTINATION ${QERN_INSTALL_DATADIR})

# Public headers only: a layer's internals live in detail/ folders, and the plugin's
# export macro is the entry points' own. One folder of the project's name holds them, so
# that their util/ can't clash with a consumer's.
foreach(dir iface util validation plugin)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/${dir}/
    DESTINATION ${QERN_INSTALL_INCLUDEDIR}/${dir}
    FILES_MATCHING PATTERN "*.h"
    PATTERN detail EXCLUDE
    PATTERN Export.h EXCLUDE)
endforeach()
install(FILES host/qernplugin2/FactoryFuncs.h
  DESTINATION ${QERN_INSTALL_INCLUDEDIR}/host/qernplugin2)

install(EXPORT checkKovaroDatenbereitstellungTargets
  NAMESPACE Qern::
  DESTINATION ${QERN_CMAKE_DIR})
configure_package_config_file(cmake/checkKovaroDatenbereitstellungConfig.cmake.in
  ${PROJECT_BINARY_DIR}/checkKovaroDatenbereitstellungConfig.cmake
  INSTALL_DESTINATION ${QERN_CMAKE_DIR}
  PATH_VARS CMAKE_INSTALL_LIBDIR QERN_INSTALL_DATADIR)
write_basic_package_version_file(
  ${PROJECT_BINARY_DIR}/checkKovaroDatenbereitstellungConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/checkKovaroDatenbereitstellungConfig.cmake
  ${PROJECT_BINARY_DIR}/checkKovaroDatenbereitstellungConfigVersion.cmake
  DESTINATION ${QERN_CMAKE_DIR})

# Relative to the file itself, so the installed tree can be moved or given another prefix.
file(RELATIVE_PATH QERN_PC_TO_PREFIX
  /root/${CMAKE_INSTALL_LIBDIR}/pkgconfig /root)
# The core's file names its libraries in link order, users before what they use; the
# interface library comes with qernplugin2's file. They are static, so what they use goes
# into their users' link: Xerces is required outright, not privately, and a plain
# `pkg-config --libs` links.
foreach(pc qernplugin2 checkKovaroDatenbereitstellung)
  configure_file(cmake/${pc}.pc.in ${PROJECT_BINARY_DIR}/${pc}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/${pc}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()
