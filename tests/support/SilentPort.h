#pragma once
// A loopback port that never answers a connect: a listener whose queue is
// full drops every further SYN, so a client's connect waits until it gives
// up, as with a controller whose server is gone.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace ferrolyn::test {

class SilentPort {
public:
    explicit SilentPort(const std::string& address) : address_(address) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr = Address(0);
        socklen_t len = sizeof addr;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(listener_, 0) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
            if (listener_ >= 0) ::close(listener_);
            throw std::runtime_error("cannot listen on " + address);
        }
        port_ = ntohs(addr.sin_port);
        // The queue takes one; a few more make sure it is full.
        for (int i = 0; i < 4; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            sockaddr_in to = Address(port_);
            ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
            fillers_.push_back(fd);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ~SilentPort() {
        for (int fd : fillers_) ::close(fd);
        ::close(listener_);
    }
    SilentPort(const SilentPort&) = delete;
    SilentPort& operator=(const SilentPort&) = delete;

    unsigned Port() const { return port_; }

private:
    sockaddr_in Address(unsigned port) const {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        ::inet_pton(AF_INET, address_.c_str(), &addr.sin_addr);
        return addr;
    }

    std::string address_;
    int listener_ = -1;
    unsigned port_ = 0;
    std::vector<int> fillers_;
};

}  // namespace ferrolyn::test
