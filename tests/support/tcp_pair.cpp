/*
 * Builds loopback TCP connections inside one process: a connected pair in one call, or a listener
 * whose port is handed out and whose connection is accepted later within a time limit. Addresses
 * are bound with port 0, so the kernel picks a free port and getsockname reads it back.
 * Descriptors returned belong to the caller.
 */
#include "tests/support/tcp_pair.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// Ends[0] is the accepted side, Ends[1] the connecting one; on failure both are -1.
bool TcpLoopbackPair(int Ends[2], int CallerWindow) {
    Ends[0] = Ends[1] = -1;
    int Listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (Listener < 0) {
        return false;
    }
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t Size = sizeof Address;
    if (bind(Listener, reinterpret_cast<sockaddr*>(&Address), Size) == 0 &&
        listen(Listener, 1) == 0 &&
        getsockname(Listener, reinterpret_cast<sockaddr*>(&Address), &Size) == 0) {
        Ends[1] = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (Ends[1] >= 0 && CallerWindow > 0) {
            // Set before connect, because the TCP window scale is settled in the handshake.
            setsockopt(Ends[1], SOL_SOCKET, SO_RCVBUF, &CallerWindow, sizeof CallerWindow);
        }
        // One thread can do both steps: the kernel completes the handshake from the listen
        // backlog, so connect returns before accept is called.
        if (Ends[1] >= 0 && connect(Ends[1], reinterpret_cast<sockaddr*>(&Address), Size) == 0) {
            Ends[0] = accept(Listener, nullptr, nullptr);
        }
    }
    close(Listener);
    if (Ends[0] < 0 && Ends[1] >= 0) {
        close(Ends[1]);
        Ends[1] = -1;
    }
    return Ends[0] >= 0;
}

// Port is written only on success; -1 also covers a system without the chosen address family.
int TcpLoopbackListener(TcpFamily Family, int& Port) {
    sockaddr_storage Address{};
    socklen_t Size = 0;
    if (Family == TcpFamily::V4) {
        auto& V4 = reinterpret_cast<sockaddr_in&>(Address);
        V4.sin_family = AF_INET;
        V4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        Size = sizeof V4;
    } else {
        auto& V6 = reinterpret_cast<sockaddr_in6&>(Address);
        V6.sin6_family = AF_INET6;
        V6.sin6_addr = in6addr_loopback;
        Size = sizeof V6;
    }
    int Listener = socket(Address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (Listener < 0) {
        return -1;
    }
    if (bind(Listener, reinterpret_cast<sockaddr*>(&Address), Size) != 0 ||
        listen(Listener, 1) != 0 ||
        getsockname(Listener, reinterpret_cast<sockaddr*>(&Address), &Size) != 0) {
        close(Listener);
        return -1;
    }
    Port = ntohs(Family == TcpFamily::V4 ? reinterpret_cast<sockaddr_in&>(Address).sin_port
                                         : reinterpret_cast<sockaddr_in6&>(Address).sin6_port);
    return Listener;
}

// Gives -1 on a timeout or a poll error; a negative TimeoutMs waits without limit. The listener
// stays open.
int TcpAcceptWithin(int Listener, int TimeoutMs) {
    pollfd Wait{Listener, POLLIN, 0};
    if (poll(&Wait, 1, TimeoutMs) <= 0) {
        return -1;
    }
    return accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC);
}
