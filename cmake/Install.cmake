# Installs the plugin, the interface library, the host tool with its Land table, the
# headers of the interfaces and the utility layer, and a package configuration.
include(CMakePackageConfigHelpers)

set(QERN_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/checkKovaroDatenbereitstellung)
set(QERN_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/checkKovaroDatenbereitstellung)

set_target_properties(qern_core PROPERTIES EXPORT_NAME core)
target_include_directories(qern_core PUBLIC $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/qern>)

install(TARGETS qernplugin2 qern_core EXPORT checkKovaroDatenbereitstellungTargets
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

foreach(dir iface util validation)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/${dir}/
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/qern/${dir}
    FILES_MATCHING PATTERN "*.h")
endforeach()
install(FILES host/qernplugin2/FactoryFuncs.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/qern/host/qernplugin2)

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
configure_file(cmake/qernplugin2.pc.in ${PROJECT_BINARY_DIR}/qernplugin2.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/qernplugin2.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
