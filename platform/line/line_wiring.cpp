/*
 * Answers port lookups from one map shared by the process once it has been handed down. Until then
 * each lookup reads the environment variable named after the port, so port 1 reads QUORIX_COM1.
 */
#include "platform/line/line_wiring.h"

#include <cstdlib>

namespace {

std::string VariableOf(std::uint16_t Port) {
    return "QUORIX_COM" + std::to_string(Port);
}

// The door's wiring; none until the door hands it down.
std::optional<std::map<std::uint16_t, LineWire>> Wiring;

} // namespace

void LineWirePorts(std::map<std::uint16_t, LineWire> Ports) {
    Wiring = std::move(Ports);
}

std::optional<LineWire> LineWiredFor(std::uint16_t Port) {
    if (Wiring) {
        auto It = Wiring->find(Port);
        return It == Wiring->end() ? std::nullopt : std::optional<LineWire>(It->second);
    }
    const std::string Name = VariableOf(Port);
    const char* Text = std::getenv(Name.c_str());
    return Text == nullptr ? std::nullopt : std::optional<LineWire>(LineWire{Text, Name});
}

void LineRewire(std::uint16_t Port, const std::string& Text) {
    const std::string Name = VariableOf(Port);
    ::setenv(Name.c_str(), Text.c_str(), 1);
    // A map is never created here: that would cut the other ports off from their variables.
    if (Wiring) {
        (*Wiring)[Port] = {Text, Name};
    }
}
