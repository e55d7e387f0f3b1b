/*
 * Resolves a host name and makes non-blocking connections to its addresses one after another until
 * one succeeds. The tries share one deadline, fixed after the lookup, so a silent first address
 * can use up the time of those behind it. Each try hands its result back through Error, which
 * decides whether the loop goes on and what Why says. The socket returned stays non-blocking.
 */
#include "platform/line/line_connect.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/os/signals.h"

namespace {

// A BBS that listens for its door answers at once; an address that never
// answers must not hold the call up for the kernel's two minutes.
constexpr std::chrono::milliseconds ConnectLimit{10000};

using Clock = std::chrono::steady_clock;

// Waits for a non-blocking connect on Fd to finish; 0 or the error.
int FinishConnect(int Fd, Clock::time_point Deadline) {
    for (;;) {
        if (SignalsEndPending() != 0 || SignalsHangupSeen()) {
            return EINTR;
        }
        const auto Left =
            std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - Clock::now());
        // A poll that times out or is interrupted comes back round to here, so the time left is
        // worked out anew. The cast cuts to whole milliseconds: 0.4 ms left counts as 0 and ends
        // the wait.
        if (Left.count() <= 0) {
            return ETIMEDOUT;
        }
        pollfd End{Fd, POLLOUT, 0};
        const int Ready = ::poll(&End, 1, static_cast<int>(Left.count()));
        if (Ready < 0 && errno != EINTR) {
            return errno;
        }
        if (Ready > 0) {
            // Readiness only tells that the connect has ended; SO_ERROR tells how, with 0 for
            // success.
            int Error = 0;
            socklen_t Size = sizeof Error;
            if (::getsockopt(Fd, SOL_SOCKET, SO_ERROR, &Error, &Size) != 0) {
                return errno;
            }
            return Error;
        }
    }
}

// The connected socket to one address, or -1 with Error set.
int ConnectTo(const addrinfo& Address, Clock::time_point Deadline, int& Error) {
    const int Fd = ::socket(Address.ai_family, Address.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                            Address.ai_protocol);
    if (Fd < 0) {
        Error = errno;
        return -1;
    }
    Error = ::connect(Fd, Address.ai_addr, Address.ai_addrlen) == 0 ? 0 : errno;
    if (Error == EINPROGRESS) {
        Error = FinishConnect(Fd, Deadline);
    }
    if (Error != 0) {
        ::close(Fd);
        return -1;
    }
    return Fd;
}

} // namespace

int LineConnect(const std::string& Host, std::uint16_t Port, std::string& Why) {
    addrinfo Hints{};
    Hints.ai_family = AF_UNSPEC;
    Hints.ai_socktype = SOCK_STREAM;
    Hints.ai_flags = AI_NUMERICSERV;
    addrinfo* Found = nullptr;
    const int Lookup = ::getaddrinfo(Host.c_str(), std::to_string(Port).c_str(), &Hints, &Found);
    if (Lookup != 0) {
        Why = Lookup == EAI_SYSTEM ? std::strerror(errno) : ::gai_strerror(Lookup);
        return -1;
    }
    const Clock::time_point Deadline = Clock::now() + ConnectLimit;
    int Error = EADDRNOTAVAIL;
    int Fd = -1;
    // EINTR stops the loop, so a program that is ending tries no further address. After other
    // errors the next try overwrites Error, and Why names the last one.
    for (const addrinfo* Address = Found; Address != nullptr && Fd < 0 && Error != EINTR;
         Address = Address->ai_next) {
        Fd = ConnectTo(*Address, Deadline, Error);
    }
    ::freeaddrinfo(Found);
    if (Fd < 0) {
        Why = Error == ETIMEDOUT
                  ? "no answer within " + std::to_string(ConnectLimit.count() / 1000) + " seconds"
                  : std::strerror(Error);
    }
    return Fd;
}
