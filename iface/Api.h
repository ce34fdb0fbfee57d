#pragma once

// Visibility of the interface library's symbols. The interfaces carry it too, so that
// their vtables and type information are one object across plugin and host.
#if defined(_WIN32)
#if defined(QERN_PLUGIN2_BUILDING)
#define QERN_PLUGIN2_API __declspec(dllexport)
#else
#define QERN_PLUGIN2_API __declspec(dllimport)
#endif
#else
#define QERN_PLUGIN2_API __attribute__((visibility("default")))
#endif
