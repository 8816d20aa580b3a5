// A scripted instrument on a loopback socket for the transport tests: a
// thread accepts one connection and plays the steps given before Start():
// expect exact bytes, send (whole or in chunks with pauses), pause, signal
// the test, drop the connection. Every wait is bounded, so a broken client
// fails the test instead of hanging it.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace qn::visa::test {

// A listening loopback socket on a free port (stored in *port).
inline int ListenLoopback(std::uint16_t* port, int backlog = 4) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd, backlog);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    *port = ntohs(a.sin_port);
    return fd;
}

inline std::string SocketResource(std::uint16_t port) {
    return "TCPIP0::127.0.0.1::" + std::to_string(port) + "::SOCKET";
}

// The thread of a scripted server on a loopback port. The derived class
// starts it and calls Stop() in its destructor, before its own members go;
// Wait and Accept give up (bounded) once it is stopped.
class ServerThread {
  public:
    ServerThread() {
        listen_ = ListenLoopback(&port_);
        [[maybe_unused]] int rc = ::pipe(wake_);
    }
    ~ServerThread() {
        Stop();
        for (int fd : {listen_, wake_[0], wake_[1]}) ::close(fd);
    }
    std::uint16_t port() const { return port_; }

  protected:
    template <class Run>
    void Start(Run run) {
        thread_ = std::thread(std::move(run));
    }
    void Stop() {
        if (!thread_.joinable()) return;
        [[maybe_unused]] auto n = ::write(wake_[1], "x", 1);
        thread_.join();
    }
    void Join() {
        if (thread_.joinable()) thread_.join();
    }
    // True when fd has input before the server is stopped.
    bool Wait(int fd) {
        pollfd p[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        return ::poll(p, 2, 10000) > 0 && p[1].revents == 0;
    }
    int Accept() { return Wait(listen_) ? ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC) : -1; }
    int wake_fd() const { return wake_[0]; }

  private:
    int listen_ = -1;
    int wake_[2] = {-1, -1};
    std::uint16_t port_ = 0;
    std::thread thread_;
};

class LoopbackPeer : public ServerThread {
  public:
    ~LoopbackPeer() { Stop(); }

    std::string Resource() const { return SocketResource(port()); }

    LoopbackPeer& Expect(std::string bytes) { return Add({Step::kExpect, std::move(bytes), 0, 0}); }
    // Sends data in pieces of chunk bytes (0: at once), pausing gap_ms between.
    LoopbackPeer& Send(std::string data, std::size_t chunk = 0, int gap_ms = 0) {
        return Add({Step::kSend, std::move(data), chunk, gap_ms});
    }
    LoopbackPeer& Pause(int ms) { return Add({Step::kPause, {}, 0, ms}); }
    // Fulfils the next of the futures handed out by Signal().
    LoopbackPeer& Notify() { return Add({Step::kNotify, {}, 0, 0}); }
    LoopbackPeer& Drop() { return Add({Step::kDrop, {}, 0, 0}); }

    std::future<void> Signal() {
        signals_.emplace_back();
        return signals_.back().get_future();
    }

    void Start() {
        ServerThread::Start([this] { Run(); });
    }
    // Waits for the script's end; the failure text, empty when it all ran.
    std::string Finish() {
        Join();
        return failure_;
    }

  private:
    struct Step {
        enum Kind { kExpect, kSend, kPause, kNotify, kDrop } kind;
        std::string data;
        std::size_t chunk = 0;
        int ms = 0;
    };
    LoopbackPeer& Add(Step s) {
        steps_.push_back(std::move(s));
        return *this;
    }

    bool ReadSome(int fd, std::string* into) {
        if (!Wait(fd)) return false;
        char buf[4096];
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return false;
        into->append(buf, std::size_t(n));
        return true;
    }

    void Run() {
        int fd = Accept();
        if (fd < 0) {
            failure_ = "no client connected";
            return;
        }
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::string pending;
        std::size_t next_signal = 0;
        for (const Step& s : steps_) {
            if (!failure_.empty()) break;
            switch (s.kind) {
                case Step::kExpect:
                    while (pending.size() < s.data.size())
                        if (!ReadSome(fd, &pending)) break;
                    if (pending.compare(0, s.data.size(), s.data) != 0)
                        failure_ = "expected '" + s.data + "', got '" + pending + "'";
                    pending.erase(0, s.data.size());
                    break;
                case Step::kSend: {
                    std::size_t chunk = s.chunk ? s.chunk : s.data.size();
                    for (std::size_t off = 0; off < s.data.size(); off += chunk) {
                        if (off && s.ms)
                            std::this_thread::sleep_for(std::chrono::milliseconds(s.ms));
                        std::size_t n = std::min(chunk, s.data.size() - off);
                        if (::send(fd, s.data.data() + off, n, MSG_NOSIGNAL) != ssize_t(n)) break;
                    }
                    break;
                }
                case Step::kPause:
                    std::this_thread::sleep_for(std::chrono::milliseconds(s.ms));
                    break;
                case Step::kNotify:
                    if (next_signal < signals_.size()) signals_[next_signal++].set_value();
                    break;
                case Step::kDrop:
                    ::close(fd);
                    fd = -1;
                    break;
            }
        }
        for (; next_signal < signals_.size(); ++next_signal) signals_[next_signal].set_value();
        if (fd >= 0) {
            // Orderly end: wait for the client to close, so no reset loses data.
            ::shutdown(fd, SHUT_WR);
            std::string rest;
            while (ReadSome(fd, &rest)) {
            }
            ::close(fd);
        }
    }

    std::vector<Step> steps_;
    std::vector<std::promise<void>> signals_;
    std::string failure_;
};

}  // namespace qn::visa::test
