#pragma once
// Synchronet boards for the tests: the reference boards Synchronet's own
// user-base code wrote (tests/data/synchronet/), a checker of a user base as
// Synchronet reads it, a comparison of what the door wrote with what
// Synchronet writes, and another program holding Synchronet's locks.
#include <cstdint>
#include <string>
#include <vector>

// The reference board Name ("board", "validate-alice", ...), ending in "/".
std::string SbbsReference(const std::string& Name);
// The time the reference boards' changes were made at: their EXPIRE after
// a validation and their DELDATE are this time and what the change adds.
inline constexpr std::int64_t SbbsReferenceNow = 1798746785;

// What Synchronet would trip over in the tree at Root (ctrl/, data/user/):
// a user.tab record not 1000 bytes ending in LF or of fewer than 68
// TAB-ended fields, a flag field not 26 columns, a name.dat slot that is not
// the alias of its live user, a deleted user's slot not blank, a node.dab
// not of 15-byte records. Empty when it reads as Synchronet writes it.
std::vector<std::string> SbbsUserBaseFaults(const std::string& Root);

// "" when the tree at Got holds what the tree at Want holds, byte for byte
// in ctrl/node.dab, data/user/name.dat and data/user/user.tab, but for a
// date field written at the time of the change: Want's is
// SbbsReferenceNow plus some days, Got's a time from From to To plus the
// same days. Otherwise the first difference.
std::string SbbsBoardDifference(const std::string& Got, const std::string& Want, std::int64_t From,
                                std::int64_t To);

// Another program's OFD lock, as Synchronet takes them: on Length bytes
// from Start of the file at Path (0: the whole file), held until released.
class SbbsLockHolder {
  public:
    SbbsLockHolder(const std::string& Path, std::uint64_t Start, std::uint64_t Length, bool Write);
    ~SbbsLockHolder();
    SbbsLockHolder(const SbbsLockHolder&) = delete;
    SbbsLockHolder& operator=(const SbbsLockHolder&) = delete;
    bool Held() const { return Fd >= 0; }
    void Release();

  private:
    int Fd = -1;
};
// Whether another program could take that lock now.
bool SbbsLockFree(const std::string& Path, std::uint64_t Start, std::uint64_t Length, bool Write);
