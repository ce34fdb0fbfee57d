// Files that are not payloads, given to both tools: each is refused at once, by name,
// with exit status 2, before a byte of it is read. A special file read like a regular one
// would block the tool (a FIFO) or grow it without end (/dev/zero).

#include "tests/support/ToolRun.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using qern::testing::runTool;
using qern::testing::ScratchDir;
using qern::testing::ToolOptions;
using qern::testing::ToolRun;

const std::string kRecipientPath =
    "/Kovaro[1]/DatenTeil[1]/Nutzdatenblock[1]/NutzdatenHeader[1]/Empfaenger[1]";

ToolOptions guarded() {
    ToolOptions options;
    options.guard = std::chrono::seconds(10);
    options.unprivileged = true;
    return options;
}

class InputFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        sparse_ = scratch_.write("sparse.xml", "<Kovaro/>");
        // One byte more than a read can address, without taking the disk space.
        std::filesystem::resize_file(sparse_, 1ULL << 32);
#ifndef _WIN32
        // The unprivileged run must reach the files.
        ASSERT_EQ(::chmod(scratch_.path().c_str(), 0755), 0);
        fifo_ = scratch_.file("fifo.xml");
        ASSERT_EQ(::mkfifo(fifo_.c_str(), 0644), 0);
        unreadable_ = scratch_.write("unreadable.xml", "<Kovaro/>");
        ASSERT_EQ(::chmod(unreadable_.c_str(), 0), 0);
#endif
    }

    struct Case {
        std::string file;
        std::string reason;
    };
    // What every platform has.
    std::vector<Case> cases() const {
        return {
            {scratch_.path(), "Is a directory"},
            {sparse_, "larger than 4 GiB"},
            {scratch_.file("missing.xml"), "No such file or directory"},
        };
    }
    // The special files and mode bits of POSIX systems.
    std::vector<Case> posixCases() const {
        return {
            {fifo_, "not a regular file"},
            {"/dev/zero", "not a regular file"},
            {unreadable_, "Permission denied"},
            // Opens, and fails on the first read.
            {"/proc/self/mem", "Input/output error"},
        };
    }

    static void expectBothToolsRefuse(const std::vector<Case>& cases) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.file);
            const std::string named = c.file + ": " + c.reason;
            expectRefused(runTool(QERN_HOST_PATH, {"send", c.file}, guarded()),
                          "qern-host: " + named);
            expectRefused(runTool(QERN_XML_PATH, {"read", c.file, kRecipientPath}, guarded()),
                          "qern-xml: " + named);
            expectRefused(
                runTool(QERN_XML_PATH, {"transform", c.file, kRecipientPath, "x"}, guarded()),
                "qern-xml: " + named);
        }
    }

    static void expectRefusedAsLandTable(const std::vector<Case>& cases) {
        const std::string payload = QERN_EXAMPLES_DIR "/finanzamt.xml";
        for (const auto& c : cases) {
            SCOPED_TRACE(c.file);
            expectRefused(
                runTool(QERN_HOST_PATH, {"--land-table", c.file, "send", payload}, guarded()),
                "qern-host: bad Land table: " + c.file + ": " + c.reason);
        }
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

TEST_F(InputFileTest, BothToolsRefuseWhatIsNotARegularFileBeforeReadingIt) {
    expectBothToolsRefuse(cases());
}

TEST_F(InputFileTest, BothToolsRefuseSpecialFilesAndUnreadableOnes) {
#ifdef _WIN32
    GTEST_SKIP() << "no FIFOs, /dev/zero, /proc or mode bits that deny reading on Windows";
#endif
    expectBothToolsRefuse(posixCases());
}

TEST_F(InputFileTest, TheLandTableIsReadLikeAPayload) {
    expectRefusedAsLandTable(cases());
}

TEST_F(InputFileTest, TheLandTableIsReadLikeAPayloadWhenSpecial) {
#ifdef _WIN32
    GTEST_SKIP() << "no FIFOs, /dev/zero, /proc or mode bits that deny reading on Windows";
#endif
    expectRefusedAsLandTable(posixCases());
}

}  // namespace
