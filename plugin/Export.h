#pragma once

// The one way a symbol leaves the plugin; everything else is hidden.
#if defined(_WIN32)
#define QERN_PLUGIN_EXPORT extern "C" __declspec(dllexport)
#else
#define QERN_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
#endif
