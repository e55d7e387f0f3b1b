#pragma once
// An applicant's answer file in DataDir, named by the NUV record's
// InfoFileName: kept in KeepDir or erased once the case is decided.
#include <string>
#include <string_view>

class BoardLock;

enum class InfoFileDisposal { Keep, Discard };

// Keep: moves DataDir + FileName into KeepDir. KeepDir is an archive that
// is never overwritten: when it already holds a file of that name (an
// earlier applicant with the same first eight letters), the file goes in
// under the first free variant of the name (AnswerFileVariant 1, 2, ...).
// Discard: erases DataDir + FileName. Only the first 12 characters of
// FileName count; nothing happens when the file is absent from DataDir
// itself (a file of that name in the current directory does not count). A
// step of Lock's group.
void DisposeInfoFile(BoardLock& Lock, std::string_view FileName, InfoFileDisposal Disposal);

// The name comes from the NUV file, which anyone with access to DataDir can
// write, so it is taken only in the form the application gives it: at most
// 12 characters ending in ".USR" (in any case), with no "/", "\" or NUL. Any
// other name - "quorix.DAT", "nuvstr.ans", a path - counts as absent.
bool AnswerFileNameIsPlain(std::string_view Name);

// Variant N (from 1) of an 8.3 file name: the same shape, the last
// characters before the dot replaced by the digits of N (JANE_DOE.USR,
// variant 1: JANE_DO1.USR; variant 12: JANE_D12.USR).
std::string AnswerFileVariant(std::string_view Name, unsigned N);
