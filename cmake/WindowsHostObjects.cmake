# The host's loader and its command-line driver are not ported to Windows yet; the host
# objects are, and the plugin's and the validation's tests and the fuzz replays drive the
# core through them, so they form the host library of the Windows build.
message(STATUS "Windows: the plugin loader and qern-host are not ported yet, not built")
add_library(qern_host STATIC
  host/HostSettings.cpp
  host/HostTransfer.cpp
  host/Loggers.cpp
  host/PluginRegistry.cpp
  host/ProcessingInfoText.cpp
  host/RecipientResolver.cpp
)
target_include_directories(qern_host PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>)
target_link_libraries(qern_host PUBLIC qernplugin2 qern_terminal)
