#pragma once
// A small board in the scratch directory for the targets that load the
// configuration: QUORIX.CFG naming the scratch directory for every
// directory, a STRING.DAT with both prompts, and a nuvstr.ans. A target
// overwrites the one file it fuzzes before each load of the setup.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct DoorSetup;

inline constexpr const char* FuzzConfigText = "./\r\n./\r\n./\r\n./\r\n./\r\n./\r\n"
                                              "3\r\n2\r\n20\r\nA\r\nY\r\nY\r\n";
inline constexpr const char* FuzzPromptsText = "|15Vote|07\r\nComment?\r\n|09Done\r\n";

// Lays the board on the first call of the process, writes Size bytes at Data
// as its file Name and loads the setup as the door does (LoadDoorSetup)
// into Setup: whether the load ran to its end.
bool FuzzBoardLoads(std::string_view Name, const std::uint8_t* Data, std::size_t Size,
                    DoorSetup& Setup);
// The STRING.DAT record of the board, as bytes.
std::string FuzzBoardStringFile();
