#pragma once
// An applicant's answer file in DataDir, named by the NUV record's
// InfoFileName: kept in KeepDir or erased once the case is decided.
#include <string_view>

// Keep: renames DataDir + FileName to KeepDir + FileName (a file of that
// name already in KeepDir is the access-denied stop, the answer file staying
// in DataDir). Discard: erases DataDir + FileName. Only the first 12
// characters of FileName count; nothing happens when the file is absent.
// The name comes from the NUV file, which anyone with access to DataDir can
// write, so it is taken only as a plain file name: one holding "/", "\" or a
// NUL byte, or "." or "..", counts as absent.
void DisposeInfoFile(std::string_view FileName, bool Keep);
