#pragma once

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

namespace qern::testing {

// Accepts and drops every connection on 127.0.0.1, counting them: a parser that fetches
// a URL gets an answer at once instead of hanging, and the count shows it.
class LoopbackListener {
public:
    LoopbackListener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (fd_ == kNoSocket || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(fd_, 16) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            closeSocket(fd_);
            throw std::runtime_error("no listener on 127.0.0.1");
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] {
            while (!stop_)
                drain(50);
        });
    }
    ~LoopbackListener() {
        stop_ = true;
        thread_.join();
        closeSocket(fd_);
    }
    std::string url(const std::string& name) const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/" + name;
    }
    // A connection the parser made is in the backlog once its read has returned.
    int connections() {
        drain(0);
        return connections_;
    }

private:
#ifdef _WIN32
    using Socket = SOCKET;
    static constexpr Socket kNoSocket = INVALID_SOCKET;
    static int poll(pollfd* fds, unsigned long count, int waitMs) {
        return ::WSAPoll(fds, count, waitMs);
    }
    static void closeSocket(Socket s) {
        if (s != kNoSocket) ::closesocket(s);
    }
    // Winsock is set up for each listener, before its socket, and released after it.
    struct Winsock {
        Winsock() {
            WSADATA data;
            if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) throw std::runtime_error("no Winsock");
        }
        ~Winsock() { ::WSACleanup(); }
        Winsock(const Winsock&) = delete;
        Winsock& operator=(const Winsock&) = delete;
    };
    Winsock winsock_;
#else
    using Socket = int;
    static constexpr Socket kNoSocket = -1;
    static int poll(pollfd* fds, nfds_t count, int waitMs) {
        return ::poll(fds, count, waitMs);
    }
    static void closeSocket(Socket s) {
        if (s != kNoSocket) ::close(s);
    }
#endif

    void drain(int waitMs) {
        pollfd p{fd_, POLLIN, 0};
        while (poll(&p, 1, waitMs) > 0) {
            const Socket client = ::accept(fd_, nullptr, nullptr);
            if (client != kNoSocket) {
                ++connections_;
                closeSocket(client);
            }
            waitMs = 0;
        }
    }

    Socket fd_ = kNoSocket;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::thread thread_;
};

}  // namespace qern::testing
