#pragma once
// The TCP connection of a port set to connect:HOST:PORT, made when the port
// is opened.
#include <cstdint>
#include <string>

// Connects to Host (a name, an IPv4 or an IPv6 address) on Port, trying each
// address the name has in turn within a few seconds in all; an ending signal
// or a hang-up stops the attempt. The connected socket (close-on-exec), or
// -1 with Why saying what went wrong ("Connection refused").
int LineConnect(const std::string& Host, std::uint16_t Port, std::string& Why);
