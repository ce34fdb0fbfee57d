# One static library per layer of the plugin's own code. A layer carries what its users
# need (the include root, C++17) and links only the layers below it; the plugin links
# them into its module, the unit tests each link the layer they test, and the install
# exports each as Qern::NAME.
set(QERN_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/${PROJECT_NAME})

# The installed headers include each other from the prefix folder down ("util/...",
# "iface/..."), as they do from the source root.
function(qern_add_layer name)
  cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
  add_library(qern_${name} STATIC ${ARG_SOURCES})
  add_library(Qern::${name} ALIAS qern_${name})
  set_target_properties(qern_${name} PROPERTIES EXPORT_NAME ${name})
  target_include_directories(qern_${name} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
    $<INSTALL_INTERFACE:${QERN_INSTALL_INCLUDEDIR}>)
  target_compile_features(qern_${name} PUBLIC cxx_std_17)
  set_property(GLOBAL APPEND PROPERTY QERN_LAYERS qern_${name})
endfunction()
