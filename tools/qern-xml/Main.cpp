// qern-xml: reads a document by path the way the plugin does, or transforms it.

#include "tools/qern-xml/DocumentText.h"
#include "tools/terminal/Console.h"
#include "tools/terminal/InputFile.h"
#include "tools/terminal/Latin9.h"
#include "util/xml/XPath.h"
#include "util/xml/XmlReader.h"
#include "util/xml/XmlTransformations.h"

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using qern::tools::Conversion;
using qern::tools::convertText;
using qern::tools::latin9ToUtf8;
using qern::tools::TextConverter;
using qern::tools::utf8ToLatin9;
namespace xml = qern::util::xml;

// The exit statuses that main returns. A file that can't be read ends as kUsage and not kFailed,
// because readFile turns that error into a UsageError.
constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

// Goes to standard error after a UsageError that asks for it, and to standard output ahead of the
// long help.
const char* const kUsageText =
    "usage: qern-xml read [--encoding NAME] [--all] [--json] FILE PATH...\n"
    "       qern-xml transform FILE PATH VALUE\n"
    "       qern-xml --help | --version\n";

const char* const kHelpText =
    "qern-xml reads an XML document by path, the way the plugin reads a payload.\n"
    "\n"
    "  read [--encoding NAME] [--all] [--json] FILE PATH...\n"
    "      Reads FILE once with one query per PATH and prints \"PATH: VALUE\" for the\n"
    "      first match of each (every match with --all), or \"PATH: (not found)\". A read\n"
    "      error is printed as \"error KIND: FILE: TEXT\" on standard error, after what\n"
    "      was found; a value that can't be resolved as \"error: FILE: TEXT\".\n"
    "      --encoding NAME  decode FILE as NAME and require its declaration to agree\n"
    "                       (the plugin reads payloads with ISO-8859-15)\n"
    "      --json           print one JSON document on standard output instead, and\n"
    "                       nothing on standard error:\n"
    "                       {\"file\": FILE, \"results\": [{\"path\": PATH, \"values\":\n"
    "                       [VALUE, ...]}, ...], \"error\": {\"kind\": KIND, \"text\": TEXT}}\n"
    "                       with one result per PATH, in order; \"values\" is [] for a\n"
    "                       PATH not found; a result whose values can't be resolved\n"
    "                       has \"values\": [] and \"error\": TEXT. The outer \"error\"\n"
    "                       is null without a read error; a read that fails without a\n"
    "                       result (a name ISO-8859-15 can't carry) has no results\n"
    "                       and \"kind\": null. Strings are UTF-8, with JSON escapes\n"
    "                       and control characters as \\u00XX.\n"
    "  transform FILE PATH VALUE\n"
    "      Prints FILE with VALUE as the content of every element at PATH. VALUE is\n"
    "      text: \"&\", \"<\" and \">\" are escaped, and it is written in FILE's encoding;\n"
    "      a character that encoding can't hold is a usage error, and so is a PATH\n"
    "      to an attribute, which is never transformed. A transform error is printed\n"
    "      as \"error: FILE: TEXT\".\n"
    "\n"
    "Paths: /A[1]/B for the first A's B children, //B for B at any depth, /A/@id for\n"
    "an attribute. PATH and VALUE are taken as UTF-8; values and messages are printed\n"
    "as UTF-8, whatever FILE's encoding.\n"
    "Exit status: 0 success; 1 a read or transform error; 2 a usage error (also a\n"
    "VALUE that FILE's encoding can't hold) or a file that can't be read, which is\n"
    "reported as \"qern-xml: FILE: REASON\".\n";

// A command line the tool can't follow; the usage is shown where its form is at fault.
struct UsageError : std::runtime_error {
    // Callers pass false for `withUsage` where the command line has the right form and the fault
    // lies in a file or in the content of an argument.
    explicit UsageError(const std::string& message, bool withUsage = true)
        : std::runtime_error(message), showUsage(withUsage) {}
    bool showUsage;
};

std::string readFile(const std::string& name) {
    try {
        return qern::tools::readInputFile(name);
    } catch (const qern::tools::InputFileError& e) {
        // Left as an InputFileError, this would reach main's handler for std::exception and end
        // with status 1 instead of 2. The usage is held back, since the form of the command line
        // is not at fault.
        throw UsageError(std::string("qern-xml: ") + e.what(), false);
    }
}

// Paths reach the XML reader as ISO-8859-15, while the command line is UTF-8. `what` names the
// argument in the message, which repeats it unconverted because the terminal takes UTF-8.
std::string toLatin9(const std::string& argument, const char* what) {
    std::string converted;
    if (!utf8ToLatin9(argument, converted)) {
        throw UsageError(std::string("qern-xml: ") + what +
                         " is not ISO-8859-15 text: " + argument);
    }
    return converted;
}

// The answer to one PATH, as UTF-8.
struct Answer {
    // Points into the caller's list of paths, which must outlive the answer and must not be
    // reallocated meanwhile; `read` keeps that list const.
    const std::string* path;
    std::vector<std::string> values;
    std::string error;  // why the values could not be given; empty when they could
};

// The number of a read error, as the tool prints it.
std::string kindNumber(const xml::XmlReadResult& result) {
    return std::to_string(static_cast<std::int32_t>(result.errorKind()));
}

// Gives one of three outcomes: values; an error without values; or neither, which the callers show
// as not found. `handle` must come from the query that `result` was read with.
Answer answer(const std::string& path, std::int32_t handle, const xml::XmlReadResult& result,
              const TextConverter& toUtf8) {
    Answer made{&path, {}, {}};
    if (!result.found(handle)) return made;
    try {
        for (const std::string& value : result.values(handle)) {
            std::string utf8;
            if (toUtf8.convert(value, utf8) != Conversion::Done) {
                throw std::runtime_error("a value that can't be shown as UTF-8");
            }
            made.values.push_back(std::move(utf8));
        }
    } catch (const std::runtime_error& e) {
        // Drops the values converted before the failure, so an answer never holds both values and
        // an error. If the third of three values fails, the first two are not shown either.
        made.values.clear();
        made.error = latin9ToUtf8(e.what());
    }
    return made;
}

// Appends `utf8` as a quoted JSON string. Bytes from 0x80 up are copied as they are, so the input
// must be valid UTF-8 for the output to be valid JSON.
void appendJson(const std::string& utf8, std::string& out) {
    out += '"';
    for (const char c : utf8) {
        // Where char is signed, a byte such as 0xC3 is negative and would pass the test for
        // control characters below; as unsigned it is 195 and is copied.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    out += '"';
}

// `kind` is "null" for a failure that the reader raises instead of reporting it.
std::string jsonError(const std::string& kind, const std::string& utf8) {
    // `kind` is inserted without quotes or escapes, so it must already be a JSON number or null.
    std::string out = "{\"kind\": " + kind + ", \"text\": ";
    appendJson(utf8, out);
    return out + '}';
}

// `error` is a JSON value already.
std::string json(const std::string& file, const std::vector<Answer>& answers,
                 const std::string& error) {
    // A file name comes from the terminal as it is; one that is not UTF-8 is most likely
    // in the Latin charset the documents use.
    std::string fileName;
    // Converting from UTF-8 to UTF-8 serves as a validity check. The fallback can't fail, since
    // latin9ToUtf8 has a character for every byte, so the JSON text stays valid UTF-8 whatever the
    // file is called.
    if (convertText(file, "UTF-8", "UTF-8", fileName) != Conversion::Done) {
        fileName = latin9ToUtf8(file);
    }
    std::string out = "{\"file\": ";
    appendJson(fileName, out);
    out += ", \"results\": [";
    for (std::size_t i = 0; i < answers.size(); ++i) {
        if (i > 0) out += ", ";
        out += "{\"path\": ";
        appendJson(*answers[i].path, out);
        out += ", \"values\": [";
        for (std::size_t k = 0; k < answers[i].values.size(); ++k) {
            if (k > 0) out += ", ";
            appendJson(answers[i].values[k], out);
        }
        out += ']';
        // The key is present only for an answer that failed, which tells it from a path not found:
        // both have an empty list of values.
        if (!answers[i].error.empty()) {
            out += ", \"error\": ";
            appendJson(answers[i].error, out);
        }
        out += '}';
    }
    return out + "], \"error\": " + error + "}\n";
}

int read(const std::vector<std::string>& args) {
    std::string encoding;
    bool all = false;
    bool asJson = false;
    std::size_t i = 0;
    for (; i < args.size(); ++i) {
        if (args[i] == "--encoding") {
            // Steps onto the option's argument, which is taken whatever it looks like, even when
            // it starts with "--".
            if (++i == args.size()) throw UsageError("qern-xml: --encoding needs a NAME");
            encoding = args[i];
        } else if (args[i] == "--all") {
            all = true;
        } else if (args[i] == "--json") {
            // With a start position of 0, rfind can match only at the beginning, so this is a
            // prefix test. An argument with a single dash is not an option here and is taken as
            // FILE.
            asJson = true;
        } else if (args[i].rfind("--", 0) == 0) {
            throw UsageError("qern-xml: unknown option " + args[i]);
        } else {
            // Options end at the first other argument. After it, even "--all" counts as a PATH.
            break;
        }
    }
    // `i` never exceeds the size here, so the subtraction can't wrap. For "--all a.xml /A", i is 1
    // and 3 - 1 leaves the two arguments needed.
    if (args.size() - i < 2) throw UsageError("qern-xml read: needs a FILE and a PATH");
    const std::string& file = args[i];
    const std::vector<std::string> paths(args.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                         args.end());
    xml::XmlQuery root;
    std::vector<std::int32_t> handles;
    handles.reserve(paths.size());
    for (const std::string& path : paths) {
        // Handles are kept in the order of the paths, so handles[k] answers paths[k], and a path
        // given twice gets a query of its own each time. A path that can't be converted is refused
        // before the file is opened.
        handles.push_back(root.add(xml::XmlQuery(toLatin9(path, "PATH"), all ? -1 : 1)));
    }
    const std::string text = readFile(file);
    xml::XmlReadResult result;
    try {
        result = xml::readXml(text, root, "", nullptr, encoding);
    } catch (const std::bad_cast&) {
        // bad_cast is not a runtime_error, so it needs this handler to end as a usage error. The
        // UsageError thrown here is not caught by the handler next to it, although it derives from
        // runtime_error.
        throw UsageError("qern-xml: a PATH has a position that is not a number");
    } catch (const std::runtime_error& e) {
        // A name that ISO-8859-15 can't carry ends the read without a result.
        const std::string why = latin9ToUtf8(e.what());
        if (asJson) {
            std::cout << json(file, {}, jsonError("null", why));
        } else {
            std::cerr << "error: " << file << ": " << why << '\n';
        }
        return kFailed;
    }

    const TextConverter toUtf8(result.valueEncoding(), "UTF-8");
    std::vector<Answer> answers;
    answers.reserve(paths.size());
    for (std::size_t k = 0; k < paths.size(); ++k)
        answers.push_back(answer(paths[k], handles[k], result, toUtf8));
    // A path that is not found leaves the status at 0. Only an error of the read itself or of one
    // of the answers makes it 1.
    int status = result.hasError() ? kFailed : kOk;
    for (const Answer& a : answers) {
        if (!a.error.empty()) status = kFailed;
    }
    if (asJson) {
        const std::string error =
            result.hasError() ? jsonError(kindNumber(result), latin9ToUtf8(result.errorText()))
                              : "null";
        std::cout << json(file, answers, error);
        return status;
    }
    for (const Answer& a : answers) {
        if (a.values.empty() && a.error.empty()) std::cout << *a.path << ": (not found)\n";
        for (const std::string& value : a.values)
            std::cout << *a.path << ": " << value << '\n';
        if (!a.error.empty()) {
            // Puts the answers printed so far ahead of the error when both streams go to the same
            // terminal or file.
            std::cout.flush();
            std::cerr << "error: " << file << ": " << a.error << '\n';
        }
    }
    if (result.hasError()) {
        std::cout.flush();
        std::cerr << "error " << kindNumber(result) << ": " << file << ": "
                  << latin9ToUtf8(result.errorText()) << '\n';
    }
    return status;
}

// A path through an attribute never names the place of an element's content.
bool namesAttribute(const std::string& path) {
    // Parsing throws std::bad_cast for a position that is not a number; `transform` turns that
    // into a usage error.
    const xml::XPath parsed(path);
    for (std::size_t i = 0; i < parsed.size(); ++i) {
        if (parsed[i].kind == xml::XPathStep::kAttribute) return true;
    }
    return false;
}

// A single pass, so the ampersands it writes are not escaped again: "a<b" becomes "a&lt;b", while
// a VALUE of "&lt;" becomes "&amp;lt;" and stands for those four characters. Comparing single
// bytes works in UTF-8, where the bytes of a longer character are all 0x80 or above.
std::string escapeMarkup(const std::string& text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

// The encoding the reader decodes `text` in, in which a VALUE must be written. Empty when
// the read settles none: the transform then fails with the read's error, and the VALUE is
// not converted.
std::string documentEncoding(const std::string& text, const std::string& path) {
    xml::XmlQuery root;
    root.add(xml::XmlQuery(path, 1));
    try {
        return xml::readXml(text, root).documentEncoding();
    } catch (const std::runtime_error&) {
        return std::string();
    }
}

int transform(const std::vector<std::string>& args) {
    if (args.size() != 3) throw UsageError("qern-xml transform: needs FILE PATH VALUE");
    const std::string& file = args[0];
    const std::string path = toLatin9(args[1], "PATH");
    try {
        // Checked before the file is read. The UsageError thrown here passes the handler below,
        // which takes only bad_cast, and goes on to main.
        if (namesAttribute(path)) {
            throw UsageError(
                "qern-xml transform: PATH names an attribute, which is never "
                "transformed: " +
                    args[1],
                false);
        }
    } catch (const std::bad_cast&) {
        throw UsageError("qern-xml: PATH has a position that is not a number");
    }
    const std::string text = readFile(file);
    const std::string encoding = documentEncoding(text, path);
    // Escaping comes before the conversion because escapeMarkup compares single bytes, which would
    // not work on UTF-16, for example. The conversion then writes the entities in the document's
    // encoding along with the rest.
    const std::string escaped = escapeMarkup(args[2]);
    std::string value;
    switch (convertText(escaped, "UTF-8", encoding, value)) {
        case Conversion::Done:
            break;
        case Conversion::NotInSource:
            throw UsageError("qern-xml: VALUE is not UTF-8 text: " + args[2], false);
        // The euro sign, for example, has a byte in ISO-8859-15 but none in ISO-8859-1.
        case Conversion::NotInTarget:
            throw UsageError("qern-xml: VALUE has a character that " + file + "'s encoding " +
                                 encoding + " can't hold: " + args[2],
                             false);
        case Conversion::UnknownEncoding:
            // The parser knows no such encoding either: the read below fails and says so.
            value = escaped;
            break;
    }
    try {
        // The result is complete before any of it is printed, so a transform that throws leaves
        // standard output empty. The bytes stay in the document's encoding, and no newline is
        // added.
        std::cout << xml::transformXml(text, path, value);
    } catch (const std::runtime_error& e) {
        std::cerr << "error: " << file << ": " << latin9ToUtf8(e.what()) << '\n';
        return kFailed;
    }
    return kOk;
}

}  // namespace

int main(int argc, char** argv) {
    // Comes first because on Windows it switches the streams to binary, which has to happen before
    // any output, and supplies the arguments as UTF-8.
    const qern::tools::Console console(argc, argv);
    const std::vector<std::string> args(console.arguments().begin() + 1, console.arguments().end());
    try {
        if (args.empty()) throw UsageError("qern-xml: needs a command");
        // Recognised only as the first argument: "read --help" reaches the option loop of `read`
        // and is refused as unknown.
        if (args[0] == "--help" || args[0] == "-h") {
            std::cout << kUsageText << '\n' << kHelpText;
            return kOk;
        }
        if (args[0] == "--version") {
            // The macro is joined to its neighbours as adjacent string literals, so the build must
            // define it with its quotes.
            std::cout << "qern-xml " QERN_XML_VERSION "\n";
            return kOk;
        }
        const std::vector<std::string> rest(args.begin() + 1, args.end());
        if (args[0] == "read") return read(rest);
        if (args[0] == "transform") return transform(rest);
        throw UsageError("qern-xml: unknown command " + args[0]);
    } catch (const UsageError& e) {
        // This handler has to stand before the one for std::exception, which would catch a
        // UsageError too. The message is printed unconverted, as it quotes arguments that are
        // UTF-8 already; the other handler's texts are converted from ISO-8859-15.
        std::cerr << e.what() << '\n';
        if (e.showUsage) std::cerr << kUsageText;
        return kUsage;
    } catch (const std::exception& e) {
        std::cerr << "error: " << latin9ToUtf8(e.what()) << '\n';
        return kFailed;
    }
}
