#pragma once
// Which drop file a call reads: one of the three the door knows, in DropDir
// (QUORIX.CFG line 6) or where `--drop PATH` says. In a directory the door
// prefers CHAIN.TXT, then DOOR32.SYS, then DOOR.SYS: a board writes one of
// them, and the order settles a directory that holds a stale one beside it.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "config/chain_file.h"

enum class DropKind { Chain, Door32, DoorSys };

struct DropFileName {
    DropKind Kind;
    std::string_view Name;
};
// The drop files in their order of preference.
inline constexpr std::array<DropFileName, 3> DropFileNames = {{
    {DropKind::Chain, "CHAIN.TXT"},
    {DropKind::Door32, "DOOR32.SYS"},
    {DropKind::DoorSys, "DOOR.SYS"},
}};

struct DropFile {
    std::string Path;
    DropKind Kind = DropKind::Chain;
};

std::string_view DropFileNameOf(DropKind Kind);
// The kind of drop file a file's name (its last part, letter case aside)
// says it is; none for any other name.
std::optional<DropKind> DropKindOfName(std::string_view Path);

// The first drop file Dir holds in the order of preference; when it holds
// none, its CHAIN.TXT, whose open then stops as a missing drop file does.
DropFile DropFileIn(std::string_view Dir);

// The drop file of a call: DropPath (`--drop`) when given - a directory is
// looked into as DropDir is, a file is read as its name says - else the one
// in DropDir. A file of another name stops with 201.
DropFile DropFileOf(std::string_view DropDir, std::string_view DropPath);

// Reads the caller from File as its kind's layout says.
void ReadDropFile(const DropFile& File, CallerRecord& Info);
