// Files that are not payloads, given to both tools: each is refused at once, by name,
// with exit status 2, before a byte of it is read. A special file read like a regular one
// would block the tool (a FIFO) or grow it without end (/dev/zero).

#include "tests/support/ToolRun.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using qern::testing::runTool;
using qern::testing::ScratchDir;
using qern::testing::ToolOptions;
using qern::testing::ToolRun;

const std::string kRecipientPath =
    "/Kovaro[1]/DatenTeil[1]/Nutzdatenblock[1]/NutzdatenHeader[1]/Empfaenger[1]";

class InputFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The unprivileged run must reach the files.
        ASSERT_EQ(::chmod(scratch_.path().c_str(), 0755), 0);
        fifo_ = scratch_.file("fifo.xml");
        ASSERT_EQ(::mkfifo(fifo_.c_str(), 0644), 0);
        sparse_ = scratch_.write("sparse.xml", "<Kovaro/>");
        // One byte more than a read can address, without taking the disk space.
        ASSERT_EQ(::truncate(sparse_.c_str(), (1LL << 32)), 0);
        unreadable_ = scratch_.write("unreadable.xml", "<Kovaro/>");
        ASSERT_EQ(::chmod(unreadable_.c_str(), 0), 0);
    }

    struct Case {
        std::string file;
        std::string reason;
    };
    std::vector<Case> cases() const {
        return {
            {scratch_.path(), "Is a directory"},
            {fifo_, "not a regular file"},
            {"/dev/zero", "not a regular file"},
            {sparse_, "larger than 4 GiB"},
            {scratch_.file("missing.xml"), "No such file or directory"},
            {unreadable_, "Permission denied"},
            // Opens, and fails on the first read.
            {"/proc/self/mem", "Input/output error"},
        };
    }

    static void expectRefused(const ToolRun& run, const std::string& message) {
        EXPECT_FALSE(run.hung);
        EXPECT_TRUE(run.exited) << "signal " << run.status;
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), message);
        EXPECT_EQ(run.out, "");
        EXPECT_LT(run.elapsed, std::chrono::seconds(1));
    }

    ScratchDir scratch_;
    std::string fifo_;
    std::string sparse_;
    std::string unreadable_;
};

ToolOptions guarded() {
    ToolOptions options;
    options.guard = std::chrono::seconds(10);
    options.unprivileged = true;
    return options;
}

TEST_F(InputFileTest, BothToolsRefuseWhatIsNotARegularFileBeforeReadingIt) {
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.file);
        const std::string named = c.file + ": " + c.reason;
        expectRefused(runTool(QERN_HOST_PATH, {"send", c.file}, guarded()), "qern-host: " + named);
        expectRefused(runTool(QERN_XML_PATH, {"read", c.file, kRecipientPath}, guarded()),
                      "qern-xml: " + named);
        expectRefused(runTool(QERN_XML_PATH, {"transform", c.file, kRecipientPath, "x"}, guarded()),
                      "qern-xml: " + named);
    }
}

TEST_F(InputFileTest, TheLandTableIsReadLikeAPayload) {
    const std::string payload = QERN_EXAMPLES_DIR "/finanzamt.xml";
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.file);
        expectRefused(runTool(QERN_HOST_PATH, {"--land-table", c.file, "send", payload}, guarded()),
                      "qern-host: bad Land table: " + c.file + ": " + c.reason);
    }
}

}  // namespace
