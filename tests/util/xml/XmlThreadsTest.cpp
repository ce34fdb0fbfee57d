#include "util/xml/XmlReader.h"
#include "util/xml/XmlStreamWriter.h"
#include "util/xml/XmlTransformations.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace qern::util::xml {
namespace {

// Every kind of work of the layer, each with its own answer, so that a thread that got
// another thread's transcoder, parser or reader state gives a wrong value, not only a crash.
// The documents differ in encoding and in what their values need (a plain value, one with a
// reference, one in UTF-16), so that the threads share as little as the layer lets them.
const std::string kLatin =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>"
    "<A><B id=\"x\">Gr\xFC\xDF</B><C>a &amp; b</C></A>";
const std::string kUtf8 =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<A><B id=\"y\">Gr\xC3\xBC\xC3\x9F</B><C><![CDATA[x<y]]></C></A>";
const std::string kUtf16 = std::string("\xFF\xFE<\0A\0>\0<\0B\0>\0z\0<\0/\0B\0>\0<\0/\0A\0>\0", 28);
const std::string kBroken = "<A><B>v</B><C>";

struct Work {
    const char* name;
    std::function<std::string()> run;
    std::string want;
};

std::string readAll() {
    XmlQuery root;
    const std::int32_t b = root.add(XmlQuery("/A/B", -1));
    const std::int32_t id = root.add(XmlQuery("/A/B/@id", 1));
    const std::int32_t c = root.add(XmlQuery("/A/C", 1));
    const XmlReadResult result = readXml(kLatin, root, std::string(), nullptr, "ISO-8859-15");
    return result.value(b) + "|" + result.value(id) + "|" + result.value(c);
}

std::string readBroken() {
    XmlQuery root;
    const std::int32_t b = root.add(XmlQuery("/A/B", -1));
    const XmlReadResult result = readXml(kBroken, root);
    return std::to_string(static_cast<std::int32_t>(result.errorKind())) + "|" + result.value(b);
}

std::string continued() {
    XmlReaderStateHolder holder;
    std::string out;
    for (const char* path : {"/A/B", "/A/C"}) {
        XmlQuery root;
        const std::int32_t h = root.add(XmlQuery(path, 1));
        const XmlReadResult result = readXml(kUtf8, root, std::string(), &holder);
        out += result.value(h) + "|";
    }
    return out;
}

std::string transformed() {
    XmlTransformations transformations;
    transformations.add("/A/B", "neu");
    std::string output;
    XmlQuery root;
    const std::int32_t c = root.add(XmlQuery("/A/C", 1));
    const XmlReadResult result = readXml(kLatin.data(), static_cast<std::uint32_t>(kLatin.size()),
                                         root, transformations, output);
    return output + "|" + result.value(c);
}

std::string written() {
    std::string output;
    XmlStreamWriter writer(output, "UTF-8", false);
    writer.setDefaultNamespace("urn:a");
    writer.setPrefix("p", "urn:p");
    writer.writeStartDocument();
    writer.writeStartElement("urn:a", "A");
    writer.writeAttribute("urn:p", "k", "\"");
    writer.writeTextElement("B", "a<b");
    writer.writeEndDocument();
    return output;
}

const Work kWork[] = {
    {"readAll", readAll, "Gr\xFC\xDF|x|a & b"},
    {"readXmlValue latin", [] { return readXmlValue(kLatin, "/A/C"); }, "a & b"},
    {"readXmlValue utf-8", [] { return readXmlValue(kUtf8, "/A/B"); }, "Gr\xFC\xDF"},
    {"readXmlValue cdata", [] { return readXmlValue(kUtf8, "/A/C"); }, "x<y"},
    {"readXmlValue utf-16", [] { return readXmlValue(kUtf16, "/A/B"); }, "z"},
    {"readXmlFragment", [] { return readXmlFragment(kLatin, "/A/C"); }, "a &amp; b"},
    {"readBroken", readBroken, "3|v"},
    {"continued", continued, "Gr\xFC\xDF|x<y|"},
    {"transformed", transformed,
     "<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?><A><B id=\"x\">neu</B><C>a &amp; b</C></A>"
     "|a & b"},
    {"transformXml", [] { return transformXml(kUtf8, "/A/C", "1"); },
     "<?xml version=\"1.0\" encoding=\"UTF-8\"?><A><B id=\"y\">Gr\xC3\xBC\xC3\x9F</B><C>1</C></A>"},
    {"written", written,
     "<?xml version=\"1.0\" encoding=\"UTF-8\"?><A xmlns=\"urn:a\" "
     "p:k=\"&quot;\"><B>a&lt;b</B></A>"},
};

constexpr int kThreads = 8;

// Runs `rounds` of the work on each of eight threads, all starting together, and gives what
// each thread got wrong.
std::vector<std::vector<std::string>> runOnThreads(int rounds) {
    std::atomic<int> ready{0};
    std::vector<std::vector<std::string>> wrong(kThreads);
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // All threads start together, so that the first caches of each, and in a fresh
            // process the platform's set-up, are made concurrently.
            ++ready;
            while (ready.load() < kThreads)
                std::this_thread::yield();
            const std::size_t kinds = sizeof kWork / sizeof kWork[0];
            for (int round = 0; round < rounds; ++round) {
                const Work& work = kWork[(static_cast<std::size_t>(t) + round) % kinds];
                try {
                    if (work.run() != work.want) wrong[t].push_back(work.name);
                } catch (const std::exception& e) {
                    wrong[t].push_back(std::string(work.name) + ": " + e.what());
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    return wrong;
}

void expectAllRight(const std::vector<std::vector<std::string>>& wrong) {
    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE(t);
        EXPECT_TRUE(wrong[t].empty()) << wrong[t].front();
    }
}

// CTest runs each test in a process of its own: here nothing has set the platform up yet.
TEST(XmlThreadsTest, FirstReadsOfAProcessRunOnEightThreadsAtOnce) {
    expectAllRight(runOnThreads(3));
}

TEST(XmlThreadsTest, WorkOfEveryKindRunsOnEightThreadsAtOnce) {
    // Each answer once on this thread first: a wrong expectation fails here, by name.
    for (const Work& work : kWork) {
        SCOPED_TRACE(work.name);
        ASSERT_EQ(work.run(), work.want);
    }
    expectAllRight(runOnThreads(300));
}

}  // namespace
}  // namespace qern::util::xml
