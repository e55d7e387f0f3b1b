// The host's records as found on disk: USERS.DAT and USERS.IDX decoded and
// encoded back unchanged, RENEGADE.DAT's validation profiles read and put.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_stop.h"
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

    HostSystemRecord System = HostSystemNew();
    std::memcpy(System.Image.data(), Bytes, HostSystemSize);
    for (char Letter = 'A'; Letter <= 'Z'; ++Letter) {
        const ValidationProfile Profile = HostProfileOf(System, Letter);
        FuzzCheck(Profile.NewText8.size() <= HostText8Max, "profile Text8 within its field");
        HostProfilePut(System, Letter, Profile);
    }
    FuzzCheck(std::memcmp(System.Image.data(), Bytes, HostSystemSize) == 0,
              "profiles put back unchanged keep every byte");
    return 0;
}
