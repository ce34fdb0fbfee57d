/*
 * Runs the command line tool: it parses the options, loads the plugin, and either prints what the
 * plugin says about itself or passes payload files through it. runHostTool builds a Session, whose
 * constructor initializes the plugin and so fills the registry of factories; info() and send()
 * then make their services from that registry. For each payload sendOne first has the service read
 * it and, if that gave status 0, prepares the transfer. Failures travel as exceptions whose type
 * decides how far they reach: a PluginFailure costs one payload, the others end the run, and
 * runHostTool turns them into exit statuses.
 */
#include "host/Driver.h"

#include "host/HostSettings.h"
#include "host/HostTransfer.h"
#include "host/Loggers.h"
#include "host/PluginLoader.h"
#include "host/PluginRegistry.h"
#include "host/ProcessingInfoText.h"
#include "host/RecipientResolver.h"
#include "host/ServiceCompanion.h"
#include "host/SoakMeter.h"
#include "iface/PluginExports.h"
#include "tools/terminal/InputFile.h"
#include "tools/terminal/Latin9.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace qern::plugin2::host {

using qern::tools::InputFileError;
using qern::tools::latin9ToUtf8;
using qern::tools::readInputFile;

namespace {

// Printed alone after a usage error and ahead of helpText for --help. Both texts repeat by hand
// what parseOptions accepts, so a new option needs a change in all three.
constexpr char usageText[] =
    "usage: qern-host [--plugin FILE] info\n"
    "       qern-host [--plugin FILE] [--land-table FILE] [--setting KEY=INT]...\n"
    "                 [--one-service] [--out FILE] [--repeat N] send PAYLOAD...\n"
    "       qern-host --help | --version\n";

// Starts with an empty line because it follows usageText directly. The exit statuses at its end
// describe the handlers in runHostTool.
constexpr char helpText[] =
    "\n"
    "Loads the plugin and drives it the way the host library does.\n"
    "\n"
    "commands:\n"
    "  info              print the plugin's versions, types, factories and\n"
    "                    processing-info properties\n"
    "  send PAYLOAD...   read the recipient of each payload file and prepare its\n"
    "                    transfer; print every step's status and the result document;\n"
    "                    the plugin's messages go to standard error, each payload's\n"
    "                    under a line payload: FILE\n"
    "\n"
    "options:\n"
    "  --plugin FILE      the plugin file (default: the one beside this tool)\n"
    "  --land-table FILE  lines NUMBER;RECIPIENT;NAME (default: the host's table);\n"
    "                     a table without entries is warned about\n"
    "  --setting KEY=INT  an integer host setting, e.g. validieren.fehler_max=5; a key\n"
    "                     the plugin doesn't read is set as well, with a warning\n"
    "  --one-service      one data-processing service for all payloads\n"
    "  --out FILE         write the last payload's result document to FILE, byte for byte;\n"
    "                     FILE is removed when that payload gives no document\n"
    "  --repeat N         send the payloads N times, each time through fresh services;\n"
    "                     only the first round is printed, then the throughput and the\n"
    "                     resident memory after 1, 10, 100, ... transmissions\n"
    "  --help, --version  print this help or the version and stop\n"
    "\n"
    "exit status: 0 all statuses 0; 1 a status not 0 or a payload the plugin failed;\n"
    "             2 usage or unreadable file; 3 the plugin can't be loaded, lacks an\n"
    "             entry point or breaks the contract\n";

// Not derived from std::exception, so only a handler that names it catches it. `showUsage` is
// false where the command line was well formed and a file is at fault.
struct UsageError {
    std::string message;
    bool showUsage = true;
};

// The optional members tell an option that wasn't given from one given with an empty value. The
// settings keep their order, repeated keys included.
struct Options {
    std::string command;
    std::vector<std::string> operands;
    std::optional<std::string> plugin;
    std::optional<std::string> landTable;
    std::optional<std::string> out;
    std::vector<std::pair<std::string, int>> settings;
    bool oneService = false;
    long repeat = 1;
    bool help = false;
    bool version = false;
};

long parseRepeat(const std::string& text) {
    long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that doesn't fit, so "3x" is caught by comparing
    // `end`; "+3" and " 3" fail at their first character, a number too large for long through
    // `ec`.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < 1) {
        throw UsageError{"--repeat wants a count of at least 1, not \"" + text + "\""};
    }
    return value;
}

std::pair<std::string, int> parseSetting(const std::string& text) {
    // The first '=' separates, so "a=b=3" gives the key "a" and the value "b=3", which is then
    // refused as a number.
    const auto eq = text.find('=');
    if (eq == std::string::npos || eq == 0) {
        throw UsageError{"--setting wants KEY=INT, not \"" + text + "\""};
    }
    const std::string number = text.substr(eq + 1);
    int value = 0;
    const char* first = number.data();
    const char* last = first + number.size();
    // from_chars knows no plus sign, so it is stepped over: "k=+5" gives 5. For "+" alone nothing
    // is left to parse and `ec` reports it. 2147483648 is refused as out of range.
    if (!number.empty() && *first == '+') ++first;
    const auto [end, ec] = std::from_chars(first, last, value);
    if (number.empty() || ec != std::errc() || end != last) {
        throw UsageError{"--setting " + text.substr(0, eq) + ": \"" + number +
                         "\" is not a 32-bit integer"};
    }
    return {text.substr(0, eq), value};
}

Options parseOptions(int argc, const char* const* argv) {
    Options options;
    // Moves the caller's index on, so the loop doesn't see the value again. The next argument is
    // taken whatever it looks like: after "--out", "--plugin" is a file name.
    const auto valueOf = [&](int& i, const std::string& name) {
        if (i + 1 >= argc) throw UsageError{name + " wants a value"};
        return std::string(argv[++i]);
    };
    bool operandsOnly = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A single "-" isn't an option but an operand. Options may also stand after the command
        // and between the payloads, until a "--" makes everything after it an operand.
        if (!operandsOnly && arg.size() > 1 && arg[0] == '-') {
            if (arg == "--") {
                operandsOnly = true;
            } else if (arg == "--help" || arg == "-h") {
                options.help = true;
            } else if (arg == "--version") {
                options.version = true;
            } else if (arg == "--plugin") {
                options.plugin = valueOf(i, arg);
            } else if (arg == "--land-table") {
                options.landTable = valueOf(i, arg);
            } else if (arg == "--out") {
                options.out = valueOf(i, arg);
            } else if (arg == "--setting") {
                options.settings.push_back(parseSetting(valueOf(i, arg)));
            } else if (arg == "--repeat") {
                options.repeat = parseRepeat(valueOf(i, arg));
            } else if (arg == "--one-service") {
                options.oneService = true;
            } else {
                throw UsageError{"unknown option " + arg};
            }
        } else if (options.command.empty()) {
            options.command = arg;
        } else {
            options.operands.push_back(arg);
        }
    }
    // Help and version need no command, so they leave before those checks; an unknown option or a
    // bad value has already thrown by then.
    if (options.help || options.version) return options;
    if (options.command.empty()) throw UsageError{"no command given"};
    if (options.command == "info") {
        if (!options.operands.empty()) throw UsageError{"info takes no operands"};
    } else if (options.command == "send") {
        if (options.operands.empty()) throw UsageError{"send wants at least one payload file"};
    } else {
        throw UsageError{"unknown command " + options.command};
    }
    return options;
}

// A service operation threw a std::exception. The real host gets it as well and fails that
// transmission only, so the tool goes on with the next payload.
class PluginFailure : public std::runtime_error {
public:
    // The plugin's message is in Latin-9 while the tool prints UTF-8, so it is converted here,
    // once, and what() can be printed as it is.
    PluginFailure(const std::string& operation, const std::string& what)
        : std::runtime_error("the plugin's " + operation + " failed: " + latin9ToUtf8(what)) {}
};

// The plugin broke its contract so that the host can't go on with it: an entry point gave
// no service or failed, or something that is not a std::exception was thrown, which
// carries no message and leaves the plugin's state unknown.
class PluginFault : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string notAStdException(const std::string& name) {
    return "the plugin's " + name + " threw an exception that is not a std::exception";
}

// Wraps a call on a service and passes its result through, also when that is void. A
// std::exception becomes a failure of the current payload; anything else becomes a fault that ends
// the run.
template <typename Call>
auto callService(const char* operation, Call&& call) -> decltype(call()) {
    try {
        return call();
    } catch (const std::exception& e) {
        throw PluginFailure(operation, e.what());
    } catch (...) {
        throw PluginFault(notAStdException(operation));
    }
}

// The entry points set the plugin up: whatever they throw leaves no plugin to work with.
template <typename Call>
auto callEntry(const std::string& name, Call&& call) -> decltype(call()) {
    // Unlike in callService, a std::exception is fatal here too: both handlers throw a
    // PluginFault, so send() doesn't go on with the next payload.
    try {
        return call();
    } catch (const std::exception& e) {
        throw PluginFault("the plugin's " + name + " failed: " + latin9ToUtf8(e.what()));
    } catch (...) {
        throw PluginFault(notAStdException(name));
    }
}

// The file of --out. A script takes it for the answer, so an older one must not outlive a
// run whose last payload gives no document: it goes before the first payload is sent, and
// only that payload's document writes it again. A file that is not a regular one (a
// terminal, /dev/null) is only ever written.
class OutFile {
public:
    // Finds out before the first payload is sent whether the file can be written, and removes an
    // old one. Each failure is a UsageError with the system's message, so a long run doesn't end
    // with its result lost to a bad path.
    explicit OutFile(std::string path) : path_(std::move(path)) {
        struct stat status {};
        // When stat fails the path is taken as not there yet, and regular_ stays true: the file
        // that write() creates may then be removed again.
        if (::stat(path_.c_str(), &status) == 0) {
            if (S_ISDIR(status.st_mode)) fail(EISDIR);
            regular_ = S_ISREG(status.st_mode);
            // Left untouched, and the folder isn't checked: for /dev/null it needn't be writable.
            if (!regular_) return;
        }
#ifdef _WIN32
        // Both slashes separate folders there, and a folder has no search permission: the
        // runtime refuses to be asked for one.
        const auto slash = path_.find_last_of("/\\");
        constexpr int kWritable = W_OK;
#else
        // "out.xml" gives the folder ".", "/out.xml" gives "/" and "a/b.xml" gives "a". Creating a
        // file needs both the right to write to the folder and to search it.
        const auto slash = path_.rfind('/');
        constexpr int kWritable = W_OK | X_OK;
#endif
        const std::string folder = slash == std::string::npos ? "."
                                   : slash == 0               ? "/"
                                                              : path_.substr(0, slash);
        if (::stat(folder.c_str(), &status) != 0) fail(errno);
        if (!S_ISDIR(status.st_mode)) fail(ENOTDIR);
        if (::access(folder.c_str(), kWritable) != 0) fail(errno);
        // A missing file is fine. This alone would not notice a folder that can't be written to
        // when there is no old file, hence the checks before it.
        if (::unlink(path_.c_str()) != 0 && errno != ENOENT) fail(errno);
    }

    void write(const std::string& document) {
        std::ofstream stream(path_, std::ios::binary | std::ios::trunc);
        stream << document;
        // Closing writes out what is still buffered, so an error such as a full disk may show only
        // now; the stream has to be tested after it.
        stream.close();
        if (!stream) {
            // Kept before unlink, which may overwrite errno. Half a document must not remain, but
            // a device is not removed.
            const int error = errno;
            if (regular_) ::unlink(path_.c_str());
            fail(error);
        }
    }

private:
    [[noreturn]] void fail(int error) const {
        throw UsageError{path_ + ": " + std::strerror(error), false};
    }

    std::string path_;
    bool regular_ = true;
};

// The plugin's messages as the host logger writes them, grouped: before the first message
// of a payload stands a line "payload: FILE", so that those of a batch can be told apart.
// Only the first round of --repeat is printed.
class PayloadLog : public iface::HostLogger {
public:
    // Until the first begin() no file is set and shown_ is true: messages from the plugin's
    // initialization or from info() are printed without a heading.
    explicit PayloadLog(std::ostream& err) : err_(err), lines_(err) {}

    /// What is logged from now on belongs to `file`; nothing of it is printed unless `shown`.
    void begin(const std::string& file, bool shown) {
        file_ = file;
        headed_ = false;
        shown_ = shown;
    }
    /// The current payload's heading, once, also for a message of the host's own.
    void head() {
        // Doesn't look at shown_, so a caller can have the heading printed in a round that is
        // otherwise silent, as send() does for a fault.
        if (headed_ || file_.empty()) return;
        err_ << "payload: " << file_ << '\n';
        headed_ = true;
    }
    bool shown() const { return shown_; }

    bool isEnabled(int level) const override { return lines_.isEnabled(level); }
    void log(const std::string& text, int level) override {
        // Tested before head(), so a payload whose messages are all below the level gets no
        // heading.
        if (!shown_ || !lines_.isEnabled(level)) return;
        head();
        lines_.log(text, level);
    }

private:
    std::ostream& err_;
    host::HostLogger lines_;
    std::string file_;
    bool headed_ = false;
    bool shown_ = true;
};

// Services are destroyed through their interface, as the host does.
template <typename Service>
using ServicePtr = std::unique_ptr<Service>;

// Holds the loaded plugin for one run. Members are destroyed in reverse order, so library_,
// declared before log_ and registry_, outlives both. The services are local to info() and send()
// and are gone before any member, including the log_ whose address they were given.
class Session {
public:
    Session(const Options& options, std::ostream& out, std::ostream& err)
        : options_(options),
          out_(out),
          err_(err),
          library_(options.plugin ? *options.plugin : defaultPluginPath()),
          log_(err) {
        // The plugin enters its versions and factories into registry_ here; create() and info()
        // depend on that. If the entry point is missing or throws, no Session comes about.
        const auto initialize = library_.entry<iface::InitializeFunc>("qern_plugin2_initialize");
        callEntry("qern_plugin2_initialize", [&] { return initialize(&registry_); });
    }

    int info() {
        if (const auto* versions = registry_.versions()) {
            out_ << "product version: " << latin9ToUtf8(versions->product) << '\n'
                 << "file version: " << latin9ToUtf8(versions->file) << '\n'
                 << "interface version: " << latin9ToUtf8(versions->interfaceVersion) << '\n';
        }
        std::vector<int> types;
        const auto getTypes = library_.entry<iface::GetTypesFunc>("qern_plugin_get_types");
        callEntry("qern_plugin_get_types", [&] { getTypes(types); });
        out_ << "plugin types:";
        for (const int type : types)
            out_ << ' ' << type;
        out_ << '\n';
        for (const auto& factory : registry_.factories()) {
            out_ << "factory: " << factory.kind << ' ' << latin9ToUtf8(factory.name) << ' '
                 << latin9ToUtf8(factory.procedure) << '\n';
        }
        ServicePtr<iface::IProcessingInfoService> service(
            create<iface::ProcessingInfoFactory>(iface::serviceKind::processingInfo));
        std::string text;
        // The status only decides the exit status: whatever stands in `text` afterwards is split
        // and printed even if the answer was false.
        const bool answered =
            callService("getProcessingInfo", [&] { return service->getProcessingInfo(text); });
        for (const auto& [name, value] : splitProcessingInfo(text)) {
            out_ << "property: " << latin9ToUtf8(name) << '=' << latin9ToUtf8(value) << '\n';
        }
        return answered ? exitStatus::ok : exitStatus::statusNotZero;
    }

    int send() {
        // All files are read before anything is sent, so an unreadable last payload stops the run
        // before the plugin has seen the first.
        std::vector<std::string> payloads;
        for (const auto& file : options_.operands)
            payloads.push_back(readInputFile(file));
        const std::string table = options_.landTable ? *options_.landTable : defaultLandTablePath();
        RecipientResolver resolver = RecipientResolver::fromFile(table);
        if (resolver.table().empty()) {
            err_ << "qern-host: warning: the Land table " << table
                 << " has no entries: no tax office can be routed\n";
        }
        HostSettings settings;
        for (const auto& [key, value] : options_.settings) {
            if (!HostSettings::isPluginKey(key)) warnUnknownSetting(key);
            settings.set(key, value);
        }
        HintPolicy policy;
        // Gets pointers to settings and policy, which are declared before it and so outlive it.
        // `shared` is declared later, so that service is destroyed before any of the three.
        const HostFactoryFuncs funcs(&settings, &policy);
        // The payloads are in memory by now, so removing the old --out file can't take one away
        // unread.
        std::optional<OutFile> outFile;
        if (options_.out) outFile.emplace(*options_.out);

        // Once it is set to statusNotZero it stays so, however many later payloads succeed.
        int result = exitStatus::ok;
        ServicePtr<iface::IKovaroDataProcessingService> shared;
        // Rounds after the first are not printed; what they answer still counts.
        std::ostream quiet(nullptr);
        std::optional<SoakMeter> soak;
        if (options_.repeat > 1) soak.emplace();
        for (long round = 0; round < options_.repeat; ++round) {
            const bool lastRound = round + 1 == options_.repeat;
            for (std::size_t i = 0; i < payloads.size(); ++i) {
                log_.begin(options_.operands[i], round == 0);
                // Empty for each payload, so a new service is made each time and destroyed at the
                // end of the pass. With --one-service `shared` is used instead: the first payload
                // fills it, and the later ones, further rounds included, find it there.
                ServicePtr<iface::IKovaroDataProcessingService> fresh;
                auto& service = options_.oneService ? shared : fresh;
                if (!service) {
                    service.reset(
                        create<iface::DataProcessingFactory>(iface::serviceKind::dataProcessing));
                }
                // With two payloads and --repeat 3 this holds only for the second payload of the
                // third round; the documents of the others go to `out_` or, after the first round,
                // nowhere.
                const bool last = lastRound && i + 1 == payloads.size();
                try {
                    // `quiet` has no buffer, so it drops all that is written to it. An error in
                    // writing the --out file is a UsageError, which neither handler below catches,
                    // so it ends the run.
                    if (!sendOne(*service, options_.operands[i], payloads[i], resolver,
                                 last && outFile ? &*outFile : nullptr,
                                 round == 0 ? out_ : quiet)) {
                        result = exitStatus::statusNotZero;
                    }
                } catch (const PluginFailure& e) {
                    if (log_.shown()) {
                        log_.head();
                        err_ << "qern-host: " << e.what() << '\n';
                    }
                    // Set outside the test above, so a failure in a silent round still changes the
                    // exit status.
                    result = exitStatus::statusNotZero;
                } catch (const PluginFault&) {
                    // The fault ends the tool; its message belongs to this payload too.
                    log_.head();
                    throw;
                }
                // Failed payloads are counted as well; only a fault or an error that ends the run
                // skips this.
                if (soak) soak->transmitted();
            }
        }
        if (soak) soak->report(out_);
        return result;
    }

private:
    void warnUnknownSetting(const std::string& key) {
        err_ << "qern-host: warning: unknown setting " << key << "; the plugin reads ";
        const auto& keys = HostSettings::pluginKeys;
        // Keys "a", "b" and "c" come out as "a, b and c": nothing before the first, " and " before
        // the last, a comma before the others.
        for (std::size_t i = 0; i < keys.size(); ++i)
            err_ << (i == 0 ? "" : i + 1 == keys.size() ? " and " : ", ") << keys[i];
        err_ << '\n';
    }

    // Goes from the kind to the registered factory, from its name to the entry point in the
    // library, and calls that. `Factory` must be the function type that belongs to `kind`; the
    // compiler can't check it. The result is a bare pointer that the callers put into a ServicePtr
    // at once.
    template <typename Factory>
    std::invoke_result_t<Factory, iface::HostLogger*, iface::ServiceCompanion*> create(int kind) {
        const auto* factory = registry_.factoryFor(kind);
        if (!factory) {
            throw LoadError("plugin " + library_.path() + " registered no factory of kind " +
                            std::to_string(kind));
        }
        const auto make = library_.entry<Factory>(factory->name);
        const std::string name = latin9ToUtf8(factory->name);
        // The companion is handed over with the call, and nothing in this class keeps or deletes
        // it.
        auto* service = callEntry(name, [&] { return make(&log_, new ServiceCompanion()); });
        if (!service) throw PluginFault("the plugin's " + name + " returned no service");
        return service;
    }

    // Returns false as soon as a status isn't 0, and true only when both steps gave 0. Exceptions
    // from the plugin pass through to send(), so lines already printed for this payload remain.
    static bool sendOne(iface::IKovaroDataProcessingService& service, const std::string& file,
                        const std::string& payload, RecipientResolver& resolver, OutFile* outFile,
                        std::ostream& out) {
        HostTransfer transfer(borrowedPayload, payload);
        out << "payload: " << file << '\n';
        const iface::Status read = callService(
            "readNutzdaten", [&] { return service.readNutzdaten(&transfer, std::string()); });
        out << "readNutzdaten: " << read << '\n';
        if (read != iface::status::ok) return false;
        // A status of 0 doesn't promise an object: without one the line is left out and the
        // transfer is prepared all the same.
        if (const auto* nutzdaten = transfer.nutzdaten()) {
            // The object can only log itself, so its messages are recorded and joined, without
            // separators, into one line of the output rather than going to the plugin's log.
            RecordingLogger capture;
            callService("logTo", [&] { nutzdaten->logTo(capture); });
            std::string text;
            for (const auto& entry : capture.entries())
                text += entry.text;
            out << "nutzdaten: " << latin9ToUtf8(text) << '\n';
        }
        std::string document;
        const iface::Status prepared = callService("prepareTransfer", [&] {
            return service.prepareTransfer(&transfer, &resolver, std::string(), document);
        });
        out << "prepareTransfer: " << prepared << '\n';
        // Printed before the status is tested, so a recipient that was set before the step failed
        // can still be seen.
        const TransferState& state = transfer.peekState();
        if (state.empfaenger()) out << "empfaenger: " << latin9ToUtf8(*state.empfaenger()) << '\n';
        if (state.empfaengerId()) {
            out << "empfaengerId: " << latin9ToUtf8(*state.empfaengerId()) << '\n';
        }
        if (prepared != iface::status::ok) return false;
        // The file gets the bytes as the plugin made them, while the terminal gets them converted
        // to UTF-8; the two can therefore differ.
        if (outFile) {
            outFile->write(document);
        } else {
            out << "result:\n" << latin9ToUtf8(document) << '\n';
        }
        return true;
    }

    // A reference: the Options in runHostTool have to outlive the Session, which they do by being
    // declared first.
    const Options& options_;
    std::ostream& out_;
    std::ostream& err_;
    PluginLibrary library_;
    PayloadLog log_;
    PluginRegistry registry_;
};

}  // namespace

int runHostTool(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    // Handlers are tried in order, so those for the tool's own types must stand before the one for
    // std::exception: PluginFault derives from it and would otherwise end with the status of a
    // failed payload.
    try {
        const Options options = parseOptions(argc, argv);
        // Both options are answered before a Session exists, so they work without a plugin; given
        // together, help wins.
        if (options.help) {
            out << usageText << helpText;
            return exitStatus::ok;
        }
        if (options.version) {
            out << "qern-host " QERN_HOST_VERSION "\n";
            return exitStatus::ok;
        }
        Session session(options, out, err);
        return options.command == "info" ? session.info() : session.send();
    } catch (const UsageError& e) {
        err << "qern-host: " << e.message << '\n';
        if (e.showUsage) err << usageText;
        return exitStatus::usage;
    } catch (const InputFileError& e) {
        err << "qern-host: " << e.what() << '\n';
        return exitStatus::usage;
    } catch (const LandTableError& e) {
        err << "qern-host: bad Land table: " << e.what() << '\n';
        return exitStatus::usage;
    } catch (const LoadError& e) {
        err << "qern-host: " << e.what() << '\n';
        return exitStatus::loadFailure;
    } catch (const PluginFault& e) {
        err << "qern-host: " << e.what() << '\n';
        return exitStatus::loadFailure;
    } catch (const std::exception& e) {
        // A plugin failure outside a payload (the processing info), or the host's own, such
        // as memory running out for a payload; the message says which.
        err << "qern-host: " << e.what() << '\n';
        return exitStatus::statusNotZero;
    }
}

}  // namespace qern::plugin2::host
