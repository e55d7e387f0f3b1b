#pragma once
// Which line serves which port, as the door's settings say (com<N> in
// QUORIX.INI, QUORIX_COM<N>): handed down once the settings are read, before
// a port is opened, and asked when a port's line is looked for. A program
// that never wires its ports (a tool, a test of the line alone) takes
// QUORIX_COM<N> from its environment.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

struct LineWire {
    std::string Text;  // the setting's value (platform/line/line_setting.h)
    std::string Named; // the setting as a message names it: "QUORIX_COM1"
};

// From now on Ports holds the setting of every port that has one; the other
// ports have none.
void LineWirePorts(std::map<std::uint16_t, LineWire> Ports);
// Port's setting, or none.
std::optional<LineWire> LineWiredFor(std::uint16_t Port);
// Port served by Text from now on, whatever its setting was.
void LineRewire(std::uint16_t Port, const std::string& Text);
