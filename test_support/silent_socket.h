// A unix socket that takes every connection and never answers nor closes one: a sound server that has
// hung, as the program meets it. Its connections are held until it goes.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace muv::test {

class SilentSocket {
public:
    explicit SilentSocket(std::string path) : path_(std::move(path)) {
        ::unlink(path_.c_str());
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (listener_ < 0 || path_.size() >= sizeof address.sun_path) return;
        std::memcpy(address.sun_path, path_.c_str(), path_.size());
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 64) != 0)
            return;
        listening_ = true;
        taker_ = std::thread([this] {
            while (!stop_) {
                pollfd ready{listener_, POLLIN, 0};
                if (::poll(&ready, 1, 100) <= 0) continue;
                const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (connection < 0) continue;
                std::lock_guard<std::mutex> lock(mutex_);
                held_.push_back(connection);
            }
        });
    }
    ~SilentSocket() {
        stop_ = true;
        if (taker_.joinable()) taker_.join();
        for (int connection : held_)
            ::close(connection);
        if (listener_ >= 0) ::close(listener_);
        ::unlink(path_.c_str());
    }
    SilentSocket(const SilentSocket&) = delete;
    SilentSocket& operator=(const SilentSocket&) = delete;

    bool Listening() const { return listening_; }
    // The socket as PULSE_SERVER names a server.
    std::string Address() const { return "unix:" + path_; }
    // Connections taken so far.
    size_t Taken() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return held_.size();
    }

private:
    std::string path_;
    int listener_ = -1;
    bool listening_ = false;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<int> held_;
    std::thread taker_;
};

}  // namespace muv::test
