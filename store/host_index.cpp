#include "store/host_index.h"

#include <cstddef>
#include <string>

#include "platform/os/ascii_case.h"

namespace {

constexpr std::uint32_t MostEntries = 32768; // entry numbers 0..32767

std::string UpperName(std::string_view Name) {
    std::string Upper(Name.substr(0, HostNameMax));
    for (char& Ch : Upper) {
        Ch = AsciiUpper(Ch);
    }
    return Upper;
}

// Names compare as the host's strings do: byte by byte as unsigned values
// (std::char_traits<char> compares that way), a name that is the start of
// another being the smaller.
bool Smaller(const std::string& A, const std::string& B) {
    return A.compare(B) < 0;
}

} // namespace

HostIndexAddition HostIndexAdd(std::vector<HostIndexRecord>& Entries, std::string_view Name,
                               std::uint32_t UserNumber, HostIndexName Kind) {
    HostIndexAddition Result;
    if (Entries.size() >= MostEntries || UserNumber >= MostEntries) {
        Result.Outcome = HostIndexOutcome::NoRoom;
        return Result;
    }
    const std::string Upper = UpperName(Name);
    const auto New = static_cast<std::int16_t>(Entries.size());
    std::int16_t* Link = nullptr;
    if (!Entries.empty()) {
        std::size_t At = 0;
        // A sound tree reaches a free link in fewer steps than it has entries.
        for (std::size_t Steps = 0;; ++Steps) {
            if (Steps == Entries.size()) {
                Result.Outcome = HostIndexOutcome::BrokenTree;
                return Result;
            }
            HostIndexRecord& Here = Entries[At];
            std::int16_t& Next = Smaller(Upper, UpperName(Here.Name)) ? Here.Left : Here.Right;
            if (Next == HostIndexNone) {
                Link = &Next;
                Result.Parent = static_cast<std::int32_t>(At);
                break;
            }
            if (Next < 0 || static_cast<std::size_t>(Next) >= Entries.size()) {
                Result.Outcome = HostIndexOutcome::BrokenTree;
                return Result;
            }
            At = static_cast<std::size_t>(Next);
        }
    }
    HostIndexRecord Entry = HostIndexNew();
    Entry.Name = Upper;
    Entry.Number = static_cast<std::int16_t>(UserNumber);
    Entry.RealName = Kind == HostIndexName::RealName;
    HostIndexEncode(Entry);
    if (Link != nullptr) {
        *Link = New;
        HostIndexEncode(Entries[static_cast<std::size_t>(Result.Parent)]);
    }
    Entries.push_back(Entry);
    Result.Entry = static_cast<std::uint32_t>(New);
    return Result;
}
