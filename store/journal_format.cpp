/*
 * Turns journal entries into bytes and back, and judges from what is found on disk whether an
 * entry's change was made. JournalBytes and JournalParse share one layout of mark, count, entries,
 * checksum and end mark, so a field added or moved in one must be in the other. The state
 * functions read no files themselves: the caller passes in what it found and gets Done, Undone or,
 * where the entry's old and new contents do not explain it, Changed.
 */
#include "store/journal_format.h"

#include <algorithm>

#include "store/journal_kinds.h"

namespace {

constexpr std::string_view Magic = "QXJ3";
constexpr std::string_view Trailer = "QXJ$";

// Lowest byte first, whatever the machine's own order: 258 is written as 2, 1 and six zeros.
void PutU64(std::string& To, std::uint64_t Value) {
    for (int I = 0; I < 8; ++I) {
        To += static_cast<char>((Value >> (8 * I)) & 0xFF);
    }
}

bool GetU64(std::string_view& From, std::uint64_t& Value) {
    if (From.size() < 8) {
        return false;
    }
    Value = 0;
    for (int I = 7; I >= 0; --I) {
        Value = (Value << 8) | static_cast<std::uint8_t>(From[static_cast<std::size_t>(I)]);
    }
    From.remove_prefix(8);
    return true;
}

void PutText(std::string& To, std::string_view Text) {
    PutU64(To, Text.size());
    To += Text;
}

bool GetText(std::string_view& From, std::string& Text) {
    std::uint64_t Size = 0;
    // The length is held against the bytes left before anything is copied, so a length beyond the
    // journal's end fails instead of reading past it.
    if (!GetU64(From, Size) || From.size() < Size) {
        return false;
    }
    Text = std::string(From.substr(0, Size));
    From.remove_prefix(Size);
    return true;
}

// FNV-1a over 64 bits: a torn or altered journal does not pass.
std::uint64_t Checksum(std::string_view Bytes) {
    std::uint64_t Hash = 14695981039346656037ull;
    for (char Ch : Bytes) {
        // The cast keeps a byte above 127 from being sign-extended into the upper bits. The
        // product wraps modulo 2^64, as the hash requires.
        Hash = (Hash ^ static_cast<std::uint8_t>(Ch)) * 1099511628211ull;
    }
    return Hash;
}

// What the door itself never writes: no path from the root, or what the
// entry's kind never holds.
bool Plausible(const JournalEntry& E) {
    if (E.Path.empty() || E.Path[0] != '/') {
        return false;
    }
    const JournalKindOps* Kind = JournalKindOf(E.Kind);
    return Kind != nullptr && Kind->Plausible(E);
}

} // namespace

bool JournalIsUserChange(JournalKind Kind) {
    return Kind == JournalKind::UserActivate || Kind == JournalKind::UserDisable;
}

// Every kind but UserActivate gives 0, so the result means something only where
// JournalIsUserChange is true.
int JournalUserStatus(JournalKind Kind) {
    return Kind == JournalKind::UserActivate ? 2 : 0;
}

std::string JournalBytes(const std::vector<JournalEntry>& Entries) {
    std::string Bytes(Magic);
    PutU64(Bytes, Entries.size());
    for (const JournalEntry& E : Entries) {
        Bytes += static_cast<char>(E.Kind);
        PutText(Bytes, E.Path);
        PutText(Bytes, E.Target);
        PutU64(Bytes, E.Device);
        PutU64(Bytes, E.Inode);
        PutU64(Bytes, E.Size);
        PutU64(Bytes, E.Offset);
        PutText(Bytes, E.Old);
        PutText(Bytes, E.New);
    }
    // The sum is taken before its own bytes are added, so it covers the mark, the count and the
    // entries. JournalParse must sum the same range.
    PutU64(Bytes, Checksum(Bytes));
    Bytes += Trailer;
    return Bytes;
}

bool JournalParse(std::string_view Bytes, std::vector<JournalEntry>& Entries) {
    Entries.clear();
    // The checksum and end mark take 8 + 4 = 12 bytes, so the shortest journal, one with no
    // entries, is 4 + 8 + 12 = 24 bytes.
    const std::size_t Tail = 8 + Trailer.size();
    if (Bytes.size() < Magic.size() + 8 + Tail || !Bytes.starts_with(Magic) ||
        !Bytes.ends_with(Trailer)) {
        return false;
    }
    std::string_view Sum = Bytes.substr(Bytes.size() - Tail, 8);
    std::uint64_t Stored = 0;
    if (!GetU64(Sum, Stored) || Stored != Checksum(Bytes.substr(0, Bytes.size() - Tail))) {
        return false;
    }
    std::string_view Body = Bytes.substr(Magic.size(), Bytes.size() - Tail - Magic.size());
    std::uint64_t Count = 0;
    if (!GetU64(Body, Count)) {
        return false;
    }
    // Count only bounds the loop and reserves nothing; one that is too large ends at the empty
    // Body. After a failure Entries may hold those already read, so it is to be used only on true.
    for (std::uint64_t I = 0; I < Count; ++I) {
        if (Body.empty()) {
            return false;
        }
        JournalEntry E;
        E.Kind = static_cast<JournalKind>(Body[0]);
        Body.remove_prefix(1);
        if (JournalKindOf(E.Kind) == nullptr) {
            return false;
        }
        if (!GetText(Body, E.Path) || !GetText(Body, E.Target) || !GetU64(Body, E.Device) ||
            !GetU64(Body, E.Inode) || !GetU64(Body, E.Size) || !GetU64(Body, E.Offset) ||
            !GetText(Body, E.Old) || !GetText(Body, E.New)) {
            return false;
        }
        if (!Plausible(E)) {
            return false;
        }
        Entries.push_back(std::move(E));
    }
    // Bytes left over after the counted entries make the journal invalid.
    return Body.empty();
}

// Now is what stands at the entry's offset and must be no longer than New, which the loop indexes
// by Now's length. A write that lengthens the file is Done only if the file ends right after it.
JournalState JournalWriteState(const JournalEntry& E, std::string_view Now, std::uint64_t SizeNow) {
    const std::string_view New = E.New, Old = E.Old;
    const bool Lengthens = Old.size() < New.size();
    if (Now == New && (!Lengthens || SizeNow == E.Offset + New.size())) {
        return JournalState::Done;
    }
    // The new bytes up to some point and the old ones after it: not made, or
    // a write of ours cut short.
    std::size_t K = 0;
    while (K < Now.size() && Now[K] == New[K]) {
        ++K;
    }
    bool Torn;
    // With Old "abcd" and New "wxyz", a Now of "wxcd" gives K = 2 and the rest matches Old, so it
    // is Undone; "wxQd" is Changed.
    if (K <= Old.size()) {
        Torn = Now.size() == Old.size() && Now.substr(K) == Old.substr(K);
    } else {
        // Past Old's length there are no old bytes to find: with Old "ab" and New "wxyz", "wxy" is
        // a cut write only if Now ends there.
        Torn = Now.size() == K;
    }
    // A write that lengthens the file finds nothing after what it wrote; one
    // inside the file, whatever the host added since.
    if (Torn && (!Lengthens || SizeNow == E.Offset + Now.size())) {
        return JournalState::Undone;
    }
    return JournalState::Changed;
}

// Bytes after New do not matter, since others may have appended later. The answer is never
// Changed.
JournalState JournalAppendState(const JournalEntry& E, std::string_view FromOffset,
                                bool EndsWithLine) {
    return FromOffset.starts_with(E.New) || EndsWithLine ? JournalState::Done
                                                         : JournalState::Undone;
}

// For an activation with Old "0", status 2 with the groups is Done, 0 is Undone and 1 is Changed.
// Status 2 without the groups is Undone only if Old is "2" too.
JournalState JournalUserState(const JournalEntry& E, bool Found, int StatusNow, bool InGroups) {
    if (!Found) {
        return JournalState::Changed;
    }
    if (StatusNow == JournalUserStatus(E.Kind) && InGroups) {
        return JournalState::Done;
    }
    return JournalStatusText(StatusNow) == E.Old ? JournalState::Undone : JournalState::Changed;
}

std::vector<std::string> JournalUserGroups(const JournalEntry& E) {
    std::vector<std::string> Groups;
    std::string_view Rest = E.New;
    while (!Rest.empty()) {
        const std::size_t Comma = Rest.find(',');
        // Empty names are skipped, so "a,,b" gives a and b.
        if (Comma != 0) {
            Groups.emplace_back(Rest.substr(0, Comma));
        }
        Rest = Comma == std::string_view::npos ? "" : Rest.substr(Comma + 1);
    }
    return Groups;
}

// A negative status becomes "", so in JournalUserState it matches an entry whose Old is empty.
std::string JournalStatusText(int Status) {
    return Status < 0 ? "" : std::to_string(Status);
}
