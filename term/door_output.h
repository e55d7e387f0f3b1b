#pragma once
// Door output: every character shown to the caller goes through DoorWrite,
// to the local screen first and then, while the caller's line takes part,
// to the port.
#include <cstdint>
#include <string>
#include <string_view>

// The two sides of a door call as the terminal sees them: the local screen
// and keyboard always, the caller's line when RemoteActive.
struct DoorLine {
    // True only when a port was opened and the carrier was present right
    // after the opening; gates every remote read and write.
    bool RemoteActive = false;
};

void DoorWrite(const DoorLine& Line, std::string_view Text);

// The ANSI colour sequence for pipe colour 1..15; empty for any other number.
std::string PipeColour(int Number);
// Text with every "|NN" colour code replaced; at most 255 characters.
std::string ExpandPipeCodes(std::string_view Text);
// Decimal form of Value cut to its first two characters (100 gives "10").
std::string NumberText(std::int32_t Value);
// Decimal form of Value with a leading "0" when it has one digit.
std::string TwoDigits(std::uint16_t Value);

// Texts held in memory are at most 255 characters.
inline constexpr std::size_t TextMax = 255;
inline std::string CutText(std::string_view Text, std::size_t Max = TextMax) {
    return std::string(Text.substr(0, Max));
}
