// DOOR.SYS, read when the drop directory holds neither CHAIN.TXT nor
// DOOR32.SYS.
#include <cstddef>
#include <cstdint>
#include <string>

#include "config/door_sys_file.h"
#include "fuzz/fuzz_stop.h"
#include "term/door_output.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    CallerRecord Info;
    if (!FuzzFileRunsToEnd("DOOR.SYS", Data, Size,
                           [&] { ReadChainFile(FuzzScratchDir(), Info); })) {
        // A stop can leave Info partly filled, so the checks below apply only to a read that ran
        // to its end.
        return 0;
    }
    FuzzCheck(Info.UserName.size() <= TextMax, "a name of at most 255 characters");
    FuzzCheck(Info.UserName.find_first_of("\r\n") == std::string::npos, "a name holds no line end");
    // Compares two truth values: both fields are zero or both are not, so a speed without a port
    // fails as well.
    FuzzCheck((Info.Baud == 0) == (Info.ComPort == 0), "a local call has neither speed nor port");
    FuzzCheck(!Info.SecondsLeft || *Info.SecondsLeft >= 0, "no time left below nothing");
    return 0;
}
