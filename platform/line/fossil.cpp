#include "platform/line/fossil.h"

#include <poll.h>
#include <string>

#include "platform/line/line_ops.h"
#include "platform/os/console.h"
#include "platform/os/idle.h"
#include "platform/os/signals.h"

namespace {

// Bytes held for the line before they are handed over, and read at once.
constexpr std::size_t TransmitChunk = 4096;
constexpr std::size_t ReceiveSize = 4096;
// How long one wait for the caller's bytes lasts before the carrier is
// asked again.
constexpr int LineWaitMs = 50;

struct FossilState {
    bool Open = false; // the service has a line open, for port Index + 1
    std::uint16_t Index = 0;
    std::string Transmit; // bytes for the line, not yet handed over
    std::uint8_t Receive[ReceiveSize] = {};
    std::size_t ReceiveHead = 0;
    std::size_t ReceiveTail = 0;
};

FossilState Fossil;

// Hands the held bytes to the line.
void SendPending() {
    if (!Fossil.Open || Fossil.Transmit.empty()) {
        return;
    }
    LineOps.Write(reinterpret_cast<const std::uint8_t*>(Fossil.Transmit.data()),
                  Fossil.Transmit.size());
    Fossil.Transmit.clear();
}

bool InputWaiting() {
    return Fossil.ReceiveHead < Fossil.ReceiveTail;
}

bool InputPending() {
    return Fossil.Open && InputWaiting();
}

void Shutdown();

std::uint16_t Initialise(std::uint16_t Index) {
    if (Fossil.Open) {
        // One line at a time; asking again for the same port is harmless.
        return Fossil.Index == Index ? FossilSignature : 0;
    }
    // The waits hand the held bytes over and watch the line; every end puts
    // it back.
    IdleWatchLine({.Flush = FossilFlush,
                   .Pending = InputPending,
                   .PollFd = FossilPollFd,
                   .Events = static_cast<short>(POLLIN | POLLRDHUP),
                   .Woken = nullptr});
    TerminalsHold({.Restore = Shutdown, .RestoreInSignal = nullptr});
    if (!LineOps.Open(Index, LineUser::Fossil)) {
        return 0;
    }
    Fossil = FossilState{};
    Fossil.Open = true;
    Fossil.Index = Index;
    return FossilSignature;
}

void Deinitialise() {
    SendPending();
    LineOps.Close();
    Fossil = FossilState{};
}

void Shutdown() {
    ConsoleFlush();
    if (Fossil.Open) {
        Deinitialise();
    }
}

void Transmit(std::uint8_t Ch) {
    if (LineOps.Gone()) {
        return;
    }
    Fossil.Transmit += static_cast<char>(Ch);
    if (Fossil.Transmit.size() >= TransmitChunk) {
        FossilFlush();
    }
}

void TransmitBlock(const std::uint8_t* Bytes, std::size_t Size) {
    if (LineOps.Gone()) {
        return;
    }
    // A long block with nothing held before it goes to the line straight
    // from the caller's buffer: copying it first costs more than the write.
    if (Fossil.Transmit.empty() && Size >= TransmitChunk) {
        ConsoleFlush();
        LineOps.Write(Bytes, Size);
        return;
    }
    Fossil.Transmit.append(reinterpret_cast<const char*>(Bytes), Size);
    if (Fossil.Transmit.size() >= TransmitChunk) {
        FossilFlush();
    }
}

// Whether the service answers for port Dx + 1.
bool Serves(std::uint16_t Dx) {
    return Fossil.Open && Fossil.Index == Dx;
}

void Fill() {
    if (InputWaiting()) {
        return;
    }
    Fossil.ReceiveHead = 0;
    Fossil.ReceiveTail = LineOps.Read(Fossil.Receive, ReceiveSize);
}

std::uint16_t LookAhead() {
    Fill();
    return InputWaiting() ? Fossil.Receive[Fossil.ReceiveHead] : FossilNothing;
}

std::uint16_t Receive() {
    for (;;) {
        Fill();
        if (InputWaiting()) {
            return Fossil.Receive[Fossil.ReceiveHead++];
        }
        if (!LineOps.Carrier()) {
            return 0;
        }
        LineOps.Wait(LineWaitMs);
    }
}

std::uint16_t Status() {
    std::uint16_t Ax = FossilRoomBit; // room for another byte: the service never refuses one
    if (LineOps.Carrier()) {
        Ax |= FossilCarrierBit;
    }
    if (Fossil.Transmit.empty() && LineOps.OutputEmpty()) {
        Ax |= FossilOutputEmptyBit;
    }
    if (InputWaiting()) {
        Ax |= FossilDataReadyBit;
    }
    return Ax;
}

std::uint16_t Call(std::uint8_t Function, std::uint8_t Al, std::uint16_t Dx) {
    if (Function == FossilInitialise) {
        SignalsInstall();
        // The local screen's bytes wait: the line may turn out to be the
        // door's own terminal, and then they are no one's to see.
        SendPending();
        return Initialise(Dx);
    }
    const bool Serving = Serves(Dx);
    if (Function == FossilTransmit) {
        if (Serving) {
            Transmit(Al);
        }
        return Serving && !LineOps.Gone() ? FossilRoomBit | FossilCarrierBit : FossilRoomBit;
    }
    if (Function == FossilPurgeOutput) {
        // Discards the held bytes; the local screen keeps its own.
        ConsoleFlush();
        if (Serving) {
            Fossil.Transmit.clear();
            LineOps.PurgeOutput();
        }
        return 0;
    }
    // Every other call sees the line as a byte-at-a-time driver would have
    // left it: everything written so far has been handed over.
    FossilFlush();
    if (!Serving) {
        return FossilUnservedAnswer(Function);
    }
    switch (Function) {
    case FossilReceive:
        return Receive();
    case FossilStatus:
        return Status();
    case FossilDeinitialise:
        Deinitialise();
        return 0;
    case FossilDtr:
        LineOps.SetDtr(Al != 0);
        return Al != 0 ? 1 : 0;
    case FossilPurgeInput:
        Fossil.ReceiveHead = Fossil.ReceiveTail = 0;
        LineOps.PurgeInput();
        return 0;
    case FossilLookAhead:
        return LookAhead();
    case FossilFlowControl:
        LineOps.SetFlowControl(Al);
        return 0;
    default:
        return 0;
    }
}

std::size_t BlockCall(std::uint8_t Function, const std::uint8_t* Bytes, std::size_t Count,
                      std::uint16_t Dx) {
    if (Function != FossilWriteBlock) {
        return 0;
    }
    if (Serves(Dx)) {
        TransmitBlock(Bytes, Count);
    }
    return Count;
}

} // namespace

constexpr FossilOpsTable FossilOpsLinux = {.Call = Call, .BlockCall = BlockCall};
constinit FossilOpsTable FossilOps = FossilOpsLinux;

void FossilFlush() {
    ConsoleFlush();
    SendPending();
}

int FossilPollFd() {
    return Fossil.Open ? LineOps.PollFd() : -1;
}
