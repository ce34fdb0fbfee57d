# Every module of the process shares the compiler's runtime DLLs. With a static runtime
# each module has its own libgcc, and on i686 (DWARF-2 unwinding) an exception that leaves
# the module it was thrown in terminates the process; the plugin's services let some of
# their exceptions reach the host.
add_link_options(-shared-libgcc)

# The DLLs the modules need at run time, beside them, so that Windows (and Wine) find them;
# the installed programs get them too (QERN_RUNTIME_DLLS).
set(QERN_RUNTIME_DLLS)
foreach(dll libgcc_s_dw2-1.dll libstdc++-6.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
    message(FATAL_ERROR "The compiler's runtime ${dll} is not there (${path})")
  endif()
  file(COPY ${path} DESTINATION ${QERN_OUTPUT_DIR})
  list(APPEND QERN_RUNTIME_DLLS ${path})
endforeach()

# The tests run under Wine, in a prefix of the build folder.
if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(QERN_WINE wine)
  if(QERN_WINE)
    set(QERN_WINE_PREFIX ${PROJECT_BINARY_DIR}/wine)
    set(CMAKE_CROSSCOMPILING_EMULATOR
      ${PROJECT_SOURCE_DIR}/cmake/wine.sh run ${QERN_WINE_PREFIX} ${QERN_OUTPUT_DIR})
  endif()
endif()
