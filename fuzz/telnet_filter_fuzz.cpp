// Bytes from a telnet caller's socket: the filter gives the same bytes
// however the reads split them, never more than it took, and what the door
// sends a caller comes back whole through the filter of his own side.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_stop.h"
#include "platform/line/fossil_telnet.h"

namespace {

std::string Filter(const std::uint8_t* Data, std::size_t Size, std::size_t Chunk) {
    TelnetFilter State;
    std::string Out;
    std::vector<std::uint8_t> Buffer;
    for (std::size_t At = 0; At < Size; At += Chunk) {
        const std::size_t N = std::min(Chunk, Size - At);
        Buffer.assign(Data + At, Data + At + N);
        const std::size_t Kept = TelnetFilterInput(State, Buffer.data(), N, Buffer.data());
        FuzzCheck(Kept <= N, "never more bytes than were read");
        Out.append(reinterpret_cast<const char*>(Buffer.data()), Kept);
    }
    return Out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    if (Size == 0) {
        return 0;
    }
    const std::size_t Chunk = Data[0] % 7 + 1;
    ++Data;
    --Size;
    const std::string Whole = Filter(Data, Size, Size == 0 ? 1 : Size);
    FuzzCheck(Filter(Data, Size, Chunk) == Whole, "the same bytes however the reads split");

    std::string Sent;
    TelnetAppendOutputBlock(Data, Size, Sent);
    const std::string Back =
        Filter(reinterpret_cast<const std::uint8_t*>(Sent.data()), Sent.size(), Chunk);
    const std::string Plain(reinterpret_cast<const char*>(Data), Size);
    if (Plain.find('\r') == std::string::npos) {
        FuzzCheck(Back == Plain, "what is sent comes back whole");
    }
    return 0;
}
