#pragma once
// Door output: every character shown to the caller goes through DoorWrite,
// to the local screen first and then, while RemoteActive, to the port.
#include <cstdint>
#include <string>
#include <string_view>

// True only when a port was opened and the carrier was present right after
// the opening; gates every remote read and write.
extern bool RemoteActive;

void DoorWrite(std::string_view Text);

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
