// Bytes from the local terminal turned into PC keys. A byte 0xFF in the input
// stands for a pause long enough to end a held ESC sequence; the first byte
// is the terminal's erase character.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_stop.h"
#include "platform/os/keyboard_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    if (Size == 0) {
        return 0;
    }
    KeyboardDecoder Decoder;
    Decoder.EraseChar = Data[0];
    std::string Keys;
    std::size_t Typed = 0;
    for (std::size_t I = 1; I < Size; ++I) {
        if (Data[I] == 0xFF) {
            KeyboardDecodeTimeout(Decoder, Keys);
            FuzzCheck(!KeyboardDecodeHolding(Decoder), "a pause delivers what was held");
        } else {
            KeyboardDecodeByte(Decoder, Data[I], Keys);
            ++Typed;
        }
        FuzzCheck(Decoder.HeldLength <= KeyboardHeldMax, "held bytes within the buffer");
    }
    KeyboardDecodeTimeout(Decoder, Keys);
    // A key sequence gives 0 and a scan code, never more bytes than it took.
    FuzzCheck(Keys.size() <= 2 * Typed, "keys bounded by the bytes typed");
    return 0;
}
