// The host's records as found on disk: USERS.DAT and USERS.IDX decoded and
// encoded back unchanged, a USERS.IDX and a USERS.DAT checked, a name added
// to the index's tree, RENEGADE.DAT's validation profiles read, put and
// applied to a user.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_stop.h"
#include "store/host_index.h"
#include "store/host_profile.h"
#include "store/host_records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    std::uint8_t Bytes[HostSystemSize] = {};
    std::memcpy(Bytes, Data, std::min(Size, HostSystemSize));

    HostUserRecord User = HostUserDecode(Bytes);
    FuzzCheck(User.Name.size() <= HostNameMax && User.Text8.size() <= HostText8Max,
              "user strings within their fields");
    HostUserEncode(User);
    FuzzCheck(std::memcmp(User.Image.data(), Bytes, HostUserSize) == 0,
              "a user record encoded unchanged keeps every byte");
    const std::string Text8 = User.Name.substr(0, HostText8Max);
    HostUserSetText8(User, Text8);
    FuzzCheck(HostUserDecode(User.Image.data()).Text8 == Text8, "Text8 read back");

    HostIndexRecord Index = HostIndexDecode(Bytes);
    FuzzCheck(Index.Name.size() <= HostNameMax, "index name within its field");
    HostIndexEncode(Index);
    FuzzCheck(std::memcmp(Index.Image.data(), Bytes, HostIndexSize) == 0,
              "an index record encoded unchanged keeps every byte");

    // The input as a whole USERS.IDX: the layout check, then names added to
    // it through its links, whatever they point at.
    const std::size_t IndexBytes = std::min(Size, HostSystemSize);
    const bool Sound = HostIndexFault(Bytes, IndexBytes).empty();
    FuzzCheck(!Sound || IndexBytes % HostIndexSize == 0, "a sound index is whole entries");
    std::vector<HostIndexRecord> Entries;
    for (std::size_t At = 0; At + HostIndexSize <= IndexBytes; At += HostIndexSize) {
        HostIndexRecord Entry = HostIndexDecode(Bytes + At);
        FuzzCheck(!Sound || (Entry.Image[43] <= 1 && Entry.Image[44] <= 1 &&
                             Entry.Image[0] <= HostNameMax),
                  "entries of a sound index have flags of 0 or 1 and names within 36");
        Entries.push_back(Entry);
    }
    const std::size_t Before = Entries.size();
    const std::vector<HostIndexRecord> Old = Entries;
    const std::string Name(reinterpret_cast<const char*>(Bytes), std::min<std::size_t>(Size, 40));
    const HostIndexAddition Added =
        HostIndexAdd(Entries, Name, Bytes[0] * 256u + Bytes[1], HostIndexName::RealName);
    if (Added.Outcome == HostIndexOutcome::Added) {
        FuzzCheck(Entries.size() == Before + 1 && Added.Entry == Before,
                  "a name added is appended");
        const auto New = static_cast<std::int32_t>(Added.Entry);
        if (Added.Parent == HostIndexNone) {
            FuzzCheck(Before == 0, "only the first entry is the root");
        } else {
            const auto At = static_cast<std::size_t>(Added.Parent);
            const HostIndexRecord& Was = Old[At];
            const HostIndexRecord& Now = Entries[At];
            const bool LeftTaken = Was.Left == HostIndexNone && Now.Left == New;
            const bool RightTaken = Was.Right == HostIndexNone && Now.Right == New;
            FuzzCheck(LeftTaken != RightTaken &&
                          (LeftTaken ? Now.Right == Was.Right : Now.Left == Was.Left),
                      "a name added takes one free link of its parent and changes no other");
        }
    } else {
        bool Same = Entries.size() == Before;
        for (std::size_t At = 0; Same && At < Before; ++At) {
            Same = Entries[At].Image == Old[At].Image;
        }
        FuzzCheck(Same, "a name not added changes nothing");
    }

    HostSystemRecord System = HostSystemNew();
    std::memcpy(System.Image.data(), Bytes, HostSystemSize);
    for (char Letter = 'A'; Letter <= 'Z'; ++Letter) {
        const ValidationProfile Profile = HostProfileOf(System, Letter);
        FuzzCheck(Profile.NewText8.size() <= HostText8Max, "profile Text8 within its field");
        HostProfilePut(System, Letter, Profile);
    }
    FuzzCheck(std::memcmp(System.Image.data(), Bytes, HostSystemSize) == 0,
              "profiles put back unchanged keep every byte");

    // The input as a whole USERS.DAT: one of whole records is taken by its
    // size; one with part of a record after the whole ones is sound only
    // with every name and Text8 within its field.
    const std::size_t UsersBytes = std::min(Size, HostSystemSize);
    if (UsersBytes % HostUserSize != 0 && HostUsersFault(Bytes, UsersBytes).empty()) {
        for (std::size_t At = 0; At + HostUserSize <= UsersBytes; At += HostUserSize) {
            FuzzCheck(Bytes[At] <= HostNameMax && Bytes[At + 352] <= HostText8Max,
                      "records of a sound USERS.DAT have names and Text8 within their fields");
        }
    }

    // A profile from the input applied to the user: his own terminal
    // settings (elements 10-19) and every byte the profile does not name stay.
    HostUserRecord Validated = HostUserDecode(Bytes);
    const ValidationProfile Profile = HostProfileOf(System, static_cast<char>('A' + Bytes[0] % 26));
    const ClockReading Now = {1990 + Bytes[1] % 60, 1 + Bytes[2] % 12, 1 + Bytes[3] % 28,
                              Bytes[4] % 24,        Bytes[5] % 60,     Bytes[6] % 60};
    if (FuzzRunsToEnd([&] { ApplyValidationProfile(Validated, Profile, Now); })) {
        HostUserEncode(Validated);
        FuzzCheck((Validated.Image[371] & 0xFC) == (Bytes[371] & 0xFC) &&
                      (Validated.Image[372] & 0x0F) == (Bytes[372] & 0x0F),
                  "a profile leaves the user's own settings");
        FuzzCheck(std::memcmp(Validated.Image.data() + 1000, Bytes + 1000, 500) == 0,
                  "a profile leaves the bytes it does not name");
        FuzzCheck(Validated.LongValue >= 0, "an expiry date is never before 1970");
    }
    return 0;
}
