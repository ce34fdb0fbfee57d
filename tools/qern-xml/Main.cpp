// qern-xml: reads a document by path the way the plugin does, or transforms it.

#include "tools/terminal/Latin9.h"
#include "util/xml/XmlReader.h"
#include "util/xml/XmlTransformations.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using qern::tools::latin9ToUtf8;
using qern::tools::utf8ToLatin9;
namespace xml = qern::util::xml;

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

const char* const kUsageText =
    "usage: qern-xml read [--encoding NAME] [--all] FILE PATH...\n"
    "       qern-xml transform FILE PATH VALUE\n"
    "       qern-xml --help\n";

const char* const kHelpText =
    "qern-xml reads an XML document by path, the way the plugin reads a payload.\n"
    "\n"
    "  read [--encoding NAME] [--all] FILE PATH...\n"
    "      Reads FILE once with one query per PATH and prints \"PATH: VALUE\" for the\n"
    "      first match of each (every match with --all), or \"PATH: (not found)\".\n"
    "      --encoding NAME  decode FILE as NAME and require its declaration to agree\n"
    "                       (the plugin reads payloads with ISO-8859-15)\n"
    "  transform FILE PATH VALUE\n"
    "      Prints FILE with VALUE as the content of every element at PATH.\n"
    "\n"
    "Paths: /A[1]/B for the first A's B children, //B for B at any depth, /A/@id for\n"
    "an attribute. Values and messages are printed as UTF-8.\n"
    "Exit status: 0 success, 1 a read or transform error, 2 a usage error or a file that\n"
    "can't be read.\n";

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string readFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    if (!in) throw UsageError("qern-xml: cannot read " + name + ": " + std::strerror(errno));
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) throw UsageError("qern-xml: cannot read " + name + ": read failed");
    const std::string text = content.str();
    if (text.size() > std::numeric_limits<std::uint32_t>::max()) {
        throw UsageError("qern-xml: cannot read " + name + ": larger than 4 GiB");
    }
    return text;
}

std::string toLatin9(const std::string& argument, const char* what) {
    std::string converted;
    if (!utf8ToLatin9(argument, converted)) {
        throw UsageError(std::string("qern-xml: ") + what +
                         " is not ISO-8859-15 text: " + argument);
    }
    return converted;
}

int read(const std::vector<std::string>& args) {
    std::string encoding;
    bool all = false;
    std::size_t i = 0;
    for (; i < args.size(); ++i) {
        if (args[i] == "--encoding") {
            if (++i == args.size()) throw UsageError("qern-xml: --encoding needs a NAME");
            encoding = args[i];
        } else if (args[i] == "--all") {
            all = true;
        } else if (args[i].rfind("--", 0) == 0) {
            throw UsageError("qern-xml: unknown option " + args[i]);
        } else {
            break;
        }
    }
    if (args.size() - i < 2) throw UsageError("qern-xml read: needs a FILE and a PATH");
    const std::string text = readFile(args[i]);
    const std::vector<std::string> paths(args.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                         args.end());

    xml::XmlQuery root;
    std::vector<std::int32_t> handles;
    for (const std::string& path : paths) {
        handles.push_back(root.add(xml::XmlQuery(toLatin9(path, "PATH"), all ? -1 : 1)));
    }
    xml::XmlReadResult result;
    try {
        result = xml::readXml(text.data(), static_cast<std::uint32_t>(text.size()), root, "",
                              nullptr, encoding);
    } catch (const std::bad_cast&) {
        throw UsageError("qern-xml: a PATH has a position that is not a number");
    }
    int status = result.hasError() ? kFailed : kOk;
    for (std::size_t k = 0; k < paths.size(); ++k) {
        if (!result.found(handles[k])) {
            std::cout << paths[k] << ": (not found)\n";
            continue;
        }
        try {
            for (const std::string& value : result.values(handles[k])) {
                std::cout << paths[k] << ": " << latin9ToUtf8(value) << '\n';
            }
        } catch (const std::runtime_error& e) {
            std::cout.flush();
            std::cerr << "error: " << latin9ToUtf8(e.what()) << '\n';
            status = kFailed;
        }
    }
    if (result.hasError()) {
        std::cout.flush();
        std::cerr << "error " << result.errorKind() << ": " << latin9ToUtf8(result.errorText())
                  << '\n';
    }
    return status;
}

int transform(const std::vector<std::string>& args) {
    if (args.size() != 3) throw UsageError("qern-xml transform: needs FILE PATH VALUE");
    const std::string text = readFile(args[0]);
    try {
        std::cout << xml::transformXml(text, toLatin9(args[1], "PATH"), toLatin9(args[2], "VALUE"));
    } catch (const std::bad_cast&) {
        throw UsageError("qern-xml: PATH has a position that is not a number");
    } catch (const UsageError&) {
        throw;
    } catch (const std::runtime_error& e) {
        std::cerr << "error: " << latin9ToUtf8(e.what()) << '\n';
        return kFailed;
    }
    return kOk;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.empty()) throw UsageError("qern-xml: needs a command");
        if (args[0] == "--help" || args[0] == "-h") {
            std::cout << kUsageText << '\n' << kHelpText;
            return kOk;
        }
        const std::vector<std::string> rest(args.begin() + 1, args.end());
        if (args[0] == "read") return read(rest);
        if (args[0] == "transform") return transform(rest);
        throw UsageError("qern-xml: unknown command " + args[0]);
    } catch (const UsageError& e) {
        std::cerr << e.what() << '\n' << kUsageText;
        return kUsage;
    } catch (const std::exception& e) {
        std::cerr << "error: " << latin9ToUtf8(e.what()) << '\n';
        return kFailed;
    }
}
