#include "tests/support/tcp_pair.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

bool TcpLoopbackPair(int Ends[2]) {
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
