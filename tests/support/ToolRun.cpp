/*
 * Runs a tool as a child process with its three standard streams on pipes, and creates the scratch
 * folders that tests work in. runTool forks, feeds the input and collects both outputs in one poll
 * loop, then waits for the child and records how it ended. One deadline, counted from before the
 * fork, covers both the loop and the wait. Setup and system call failures in the parent are thrown
 * as std::system_error; those in the child can only show as an exit status.
 */
#include "tests/support/ToolRun.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace qern::testing {

namespace {

constexpr uid_t kNobody = 65534;

// Reads errno, so it must be called before anything else can overwrite it.
[[noreturn]] void fail(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

struct Pipe {
    int read = -1;
    int write = -1;
    Pipe() {
        int fds[2];
        // Close-on-exec keeps the original ends out of the tool, while the copies that dup2 makes
        // on 0, 1 and 2 survive. Otherwise the tool would hold the write end of its own input and
        // never see it end.
        if (::pipe2(fds, O_CLOEXEC) != 0) fail("pipe");
        read = fds[0];
        write = fds[1];
    }
};

void closeIfOpen(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

ToolRun runTool(const std::string& tool, const std::vector<std::string>& args,
                const ToolOptions& options) {
    Pipe in;
    Pipe out;
    Pipe err;
    // Built before the fork, so the child needn't allocate for it. execv wants a null pointer at
    // the end.
    std::vector<char*> argv{const_cast<char*>(tool.c_str())};
    for (const auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child < 0) fail("fork");
    if (child == 0) {
        // Only async-signal-safe calls from here on, and no exception.
        ::dup2(in.read, 0);
        ::dup2(out.write, 1);
        ::dup2(err.write, 2);
        for (const auto& [name, value] : options.environment)
            ::setenv(name.c_str(), value.c_str(), 1);
        if (!options.workingDirectory.empty() && ::chdir(options.workingDirectory.c_str()) != 0) {
            ::_exit(126);
        }
        // The groups go first: once setuid has given up root, the process may no longer change
        // them.
        if (options.unprivileged && ::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
            ::_exit(126);
        }
        ::execv(tool.c_str(), argv.data());
        ::_exit(127);
    }
    // As long as the parent held these write ends, its reads would never reach the end of the
    // output.
    closeIfOpen(in.read);
    closeIfOpen(out.write);
    closeIfOpen(err.write);
    ::fcntl(in.write, F_SETFL, O_NONBLOCK);

    ToolRun run;
    std::size_t written = 0;
    if (options.input.empty()) closeIfOpen(in.write);
    const auto deadline = start + options.guard;
    // Writing and reading take turns in one loop, since a tool blocked on a full output pipe would
    // stop reading its input. The loop ends when both outputs are closed, even if some input is
    // still unsent.
    while (out.read >= 0 || err.read >= 0) {
        pollfd fds[3];
        nfds_t count = 0;
        for (const int fd : {out.read, err.read})
            if (fd >= 0) fds[count++] = {fd, POLLIN, 0};
        if (in.write >= 0) fds[count++] = {in.write, POLLOUT, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            run.hung = true;
            break;
        }
        const int ready = ::poll(fds, count, static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR) fail("poll");
        // After an interrupted poll, ready is -1 and revents can't be relied on, so the loop body
        // is skipped and the outer loop polls again with the time left.
        for (nfds_t i = 0; i < count && ready > 0; ++i) {
            if (fds[i].revents == 0) continue;
            if (fds[i].fd == in.write) {
                const auto n = ::write(in.write, options.input.data() + written,
                                       options.input.size() - written);
                if (n > 0) written += static_cast<std::size_t>(n);
                if (n < 0 || written == options.input.size()) closeIfOpen(in.write);
                continue;
            }
            char buffer[64 * 1024];
            const auto n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                (fds[i].fd == out.read ? run.out : run.err)
                    .append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                // A read of 0 bytes means that every writer has closed; setting the descriptor to
                // -1 drops it from the next poll.
                closeIfOpen(fds[i].fd == out.read ? out.read : err.read);
            }
        }
    }
    if (run.hung) ::kill(child, SIGKILL);
    closeIfOpen(in.write);
    closeIfOpen(out.read);
    closeIfOpen(err.read);
    int raw = 0;
    rusage usage{};
    // The pipes may close before the tool ends (a tool that closes its output and
    // lingers); the guard still holds.
    for (;;) {
        // Without a kill this only looks and returns at once, so the deadline can be checked.
        // After SIGKILL it may block, because the child can't ignore that signal.
        const pid_t done = ::wait4(child, &raw, run.hung ? 0 : WNOHANG, &usage);
        if (done == child) break;
        if (done < 0 && errno != EINTR) fail("wait4");
        if (std::chrono::steady_clock::now() > deadline) {
            run.hung = true;
            ::kill(child, SIGKILL);
            // Goes round again to collect the killed child, which would otherwise stay a zombie.
            continue;
        }
        ::usleep(2000);
    }
    run.elapsed = std::chrono::steady_clock::now() - start;
    run.exited = WIFEXITED(raw);
    // A tool that returns 3 gives exited and 3; one killed by the guard gives not exited and 9,
    // the number of SIGKILL.
    run.status = run.exited ? WEXITSTATUS(raw) : WTERMSIG(raw);
    run.maxRssKb = usage.ru_maxrss;
    return run;
}

ScratchDir::ScratchDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/qern-test-XXXXXX";
    // mkdtemp replaces the X's in the string itself, so the path is taken over only afterwards.
    if (!::mkdtemp(pattern.data())) fail("mkdtemp " + pattern);
    path_ = pattern;
}

}  // namespace qern::testing
