#pragma once
// A TCP relay between the program and the test run's server that cuts the connection at the
// next COMMIT, as a network or a server that goes away at that moment does: either after the
// COMMIT has reached the server (which commits; its answer is lost) or before (the server never
// sees it and rolls back). Every other connection, and every one after the cut, is relayed as is.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

class CuttingProxy {
public:
    enum class Cut { None, AfterCommitSent, BeforeCommitSent };

    // Relays to the server of `serverUrl` ("postgresql://user@127.0.0.1:PORT/db...").
    explicit CuttingProxy(const std::string& serverUrl) : serverUrl_(serverUrl)
    {
        std::smatch m;
        if (!std::regex_search(serverUrl_, m, std::regex(R"(@127\.0\.0\.1:(\d+))")))
            throw std::runtime_error("not a loopback server: " + serverUrl_);
        serverPort_ = std::stoi(m[1].str());
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = loopback(0);
        socklen_t size = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(listener_, 16) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            throw std::runtime_error("the proxy cannot listen");
        port_ = ntohs(address.sin_port);
        accepter_ = std::thread([this] { acceptLoop(); });
    }
    ~CuttingProxy()
    {
        stop_ = true;
        accepter_.join();
        for (std::thread& t : relays_)
            t.join();
        ::close(listener_);
    }
    CuttingProxy(const CuttingProxy&) = delete;
    CuttingProxy& operator=(const CuttingProxy&) = delete;

    // The server's URL with the proxy in its place.
    std::string url() const
    {
        return std::regex_replace(serverUrl_, std::regex(R"(@127\.0\.0\.1:\d+)"),
                                  "@127.0.0.1:" + std::to_string(port_));
    }
    // Cuts at the next COMMIT sent through the proxy, once.
    void arm(Cut cut) { armed_ = cut; }
    bool hasCut() const { return cut_; }

private:
    static sockaddr_in loopback(int port)
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return a;
    }

    void acceptLoop()
    {
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const int client = ::accept(listener_, nullptr, nullptr);
            const int server = ::socket(AF_INET, SOCK_STREAM, 0);
            const sockaddr_in address = loopback(serverPort_);
            if (client < 0 || ::connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
                ::close(client);
                ::close(server);
                continue;
            }
            relays_.emplace_back([this, client, server] { relay(client, server); });
        }
    }

    // Passes bytes both ways until either side closes, or the armed cut comes.
    void relay(int client, int server)
    {
        char buffer[65536];
        pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        while (!stop_) {
            if (::poll(fds, 2, 50) <= 0)
                continue;
            if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t n = ::read(server, buffer, sizeof buffer);
                if (n <= 0 || ::write(client, buffer, std::size_t(n)) != n)
                    break;
            }
            if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t n = ::read(client, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                const bool commit = std::search(buffer, buffer + n, Commit, Commit + sizeof Commit) != buffer + n;
                const Cut cut = commit ? armed_.exchange(Cut::None) : Cut::None;
                cut_ = cut_ || cut != Cut::None;
                if (cut == Cut::BeforeCommitSent || ::write(server, buffer, std::size_t(n)) != n)
                    break;
                if (cut == Cut::AfterCommitSent) {
                    pollfd answer{server, POLLIN, 0};
                    ::poll(&answer, 1, 5000); // the server has committed once it answers
                    break;
                }
            }
        }
        ::close(client);
        ::close(server);
    }

    static constexpr char Commit[] = "COMMIT"; // with its terminating NUL, as the protocol sends it

    std::string serverUrl_;
    int serverPort_ = 0;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<Cut> armed_{Cut::None};
    std::atomic<bool> cut_{false};
    std::atomic<bool> stop_{false};
    std::thread accepter_;
    std::vector<std::thread> relays_; // touched by the accepter only, until it is joined
};
