#pragma once
// DOS drive letters on Linux. A configuration carried over from a DOS board
// names directories like C:\RG\DATA\; the door's setting for the drive
// (drive_c in QUORIX.INI, QUORIX_DRIVE_C=/srv/rg) says which Linux directory
// stands for it, and is handed here as the drive's root.
#include <map>
#include <string>
#include <string_view>

// The Linux directory of each drive that has one, by upper-case letter.
using DriveRoots = std::map<char, std::string>;

// The drive letter a path begins with ("C:..."), upper-cased; 0 when the
// path names no drive.
char DriveLetterOf(std::string_view Path);

// The name of the setting for a drive: QUORIX_DRIVE_C.
std::string DriveSettingName(char Letter);

// Path with its drive replaced by the drive's directory. Every directory
// below it is matched without regard to letter case, as DOS matches it, so
// C:\RG\DATA\ finds /srv/rg/rg/data/; a part that does not exist keeps its
// spelling. A path without a drive comes back as it is. False when the
// drive has no root in Roots (or an empty one).
bool DriveMapPath(std::string_view Path, const DriveRoots& Roots, std::string& Mapped);
