/*
 * Carries bytes and modem signals between the line and the chip record, rerunning the receiver or
 * transmitter after each change.
 */
#include "platform/pc/uart_chip.h"

#include <utility>

UartChip UartChipMake(UartKind Kind, std::uint8_t LineSignals, std::size_t OutRoom) {
    UartChip Chip;
    Chip.Kind = Kind;
    Chip.LineSignals = LineSignals;
    // Starting from the present inputs keeps signals already up from later counting as deltas.
    Chip.ModemInputs = UartChipInputsNow(Chip);
    Chip.OutRoom = OutRoom;
    return Chip;
}

void UartChipArrive(UartChip& Chip, std::string_view Bytes) {
    Chip.In.append(Bytes);
    UartChipFeedReceiver(Chip);
}

std::string UartChipTakeSent(UartChip& Chip, std::string Spare) {
    Spare.clear();
    std::swap(Spare, Chip.Out);
    // The emptied queue has room again, so a stalled shift register can move on.
    UartChipRun(Chip);
    return Spare;
}

void UartChipSetLineSignals(UartChip& Chip, std::uint8_t Signals) {
    Chip.LineSignals = Signals & 0xF0;
    UartChipFollowModemInputs(Chip);
}

std::string UartChipTakeEverything(UartChip& Chip) {
    std::string Sent = std::exchange(Chip.Out, std::string());
    if (!UartChipLooped(Chip)) {
        // The shift register holds the older byte, so it goes first.
        if (Chip.TsrFull) {
            Sent += static_cast<char>(Chip.Tsr);
        }
        if (Chip.ThrFull) {
            Sent += static_cast<char>(Chip.Thr);
        }
        Chip.TsrFull = Chip.ThrFull = false;
    }
    return Sent;
}

std::size_t UartChipArrivedWaiting(const UartChip& Chip) {
    // Fed bytes stay in the queue until its last one is fed: "abc" with one fed gives 3 - 1 = 2.
    return Chip.In.size() - Chip.InNext;
}
