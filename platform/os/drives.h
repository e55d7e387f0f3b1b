#pragma once
// DOS drive letters on Linux. A configuration carried over from a DOS board
// names directories like C:\RG\DATA\; the setting QUORIX_DRIVE_<LETTER>
// (QUORIX_DRIVE_C=/srv/rg) says which Linux directory stands for the drive.
#include <string>
#include <string_view>

// The drive letter a path begins with ("C:..."), upper-cased; 0 when the
// path names no drive.
char DriveLetterOf(std::string_view Path);

// The name of the setting for a drive: QUORIX_DRIVE_C.
std::string DriveSettingName(char Letter);

// Path with its drive replaced by the drive's directory. Every directory
// below it is matched without regard to letter case, as DOS matches it, so
// C:\RG\DATA\ finds /srv/rg/rg/data/; a part that does not exist keeps its
// spelling. A path without a drive comes back as it is. False when the
// drive has no setting (or an empty one).
bool DriveMapPath(std::string_view Path, std::string& Mapped);
