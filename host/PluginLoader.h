#pragma once

#include <stdexcept>
#include <string>

namespace qern::plugin2::host {

/// A plugin file that can't be loaded, or lacks an entry point; the message names it.
class LoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// A loaded plugin library, unloaded again when the object goes.
class PluginLibrary {
public:
    /// Throws `LoadError` naming the file and the loader's reason.
    explicit PluginLibrary(const std::string& path);
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    /// The exported function `name` as `F`. Throws `LoadError` naming the file and the
    /// entry point when the library lacks it.
    template <typename F>
    F entry(const std::string& name) const {
        return reinterpret_cast<F>(symbol(name));
    }
    /// Whether the library exports `name`.
    bool has(const std::string& name) const;
    const std::string& path() const { return path_; }

private:
    void* symbol(const std::string& name) const;

    std::string path_;
    void* handle_;
};

/// The folder of the running program, as each system tells it.
std::string executableDir();

/// The plugin file the tool uses when none is given: beside the executable, or in the
/// library folder of the installation the executable belongs to.
std::string defaultPluginPath();
/// The Land table likewise: beside the executable, or in the installation's data folder.
std::string defaultLandTablePath();

}  // namespace qern::plugin2::host
