/*
 * Saves the bytes a NUV write is about to cover and puts them back when that write did not finish.
 * NuvJournalBegin goes before the write and NuvJournalEnd after it, so a journal still on disk
 * tells NuvJournalRecover that a write may have stopped midway. The image builder and the parser
 * share one layout: a four-byte mark, three 8-byte numbers (length, offset, count of old bytes),
 * then the old bytes.
 */
#include "store/nuv_journal.h"

#include <string_view>

#include "config/config.h"
#include "platform/node_lock.h"
#include "platform/run_error.h"
#include "store/nuv_record.h"

namespace {

constexpr std::string_view Magic = "QXJ1";
constexpr std::size_t HeaderSize = 4 + 3 * 8;

// Lowest byte first whatever the machine's own order: 4686 (0x124E) goes out as 4E 12 and six zero
// bytes.
void PutU64(std::string& To, std::uint64_t Value) {
    for (int I = 0; I < 8; ++I) {
        To += static_cast<char>((Value >> (8 * I)) & 0xFF);
    }
}

std::uint64_t GetU64(std::string_view From) {
    std::uint64_t Value = 0;
    for (int I = 7; I >= 0; --I) {
        // The cast keeps a char above 127 from being sign-extended over the higher bytes.
        Value = (Value << 8) | static_cast<std::uint8_t>(From[I]);
    }
    return Value;
}

} // namespace

std::string NuvJournalPath() {
    return DoorConfig.DataDir + NuvJournalName;
}

std::string NuvJournalImage(std::uint64_t Length, std::uint64_t Offset, std::string_view Old) {
    std::string Image(Magic);
    PutU64(Image, Length);
    PutU64(Image, Offset);
    PutU64(Image, Old.size());
    Image += Old;
    return Image;
}

NuvJournalEntry NuvJournalParse(std::string_view Bytes) {
    NuvJournalEntry Entry;
    if (Bytes.size() < HeaderSize || Bytes.substr(0, 4) != Magic) {
        return Entry;
    }
    std::uint64_t OldSize = GetU64(Bytes.substr(20, 8));
    // The count must match exactly: 4686 old bytes make a journal of 4714. The size check above
    // keeps this subtraction from wrapping.
    if (Bytes.size() - HeaderSize != OldSize) {
        return Entry;
    }
    Entry.Length = GetU64(Bytes.substr(4, 8));
    Entry.Offset = GetU64(Bytes.substr(12, 8));
    // Old bytes lie inside the old length; anything else was not written by
    // NuvJournalBegin.
    if (Entry.Offset > Entry.Length || OldSize > Entry.Length - Entry.Offset) {
        return Entry;
    }
    Entry.Old = std::string(Bytes.substr(HeaderSize));
    // Set last, so each early return leaves Complete false even where Length and Offset are
    // already filled in.
    Entry.Complete = true;
    return Entry;
}

void NuvJournalBegin(const PlatformFile& Nuv, std::uint64_t Offset, std::size_t Size) {
    std::uint64_t Length = FileSize(Nuv);
    std::string Old;
    // A write starting at or past the end covers no old bytes; the saved length alone undoes it.
    if (Offset < Length) {
        // For 9372 bytes written at 4686 into a file of 9372, only the 4686 bytes below the old
        // end are saved.
        Old.resize(static_cast<std::size_t>(std::min<std::uint64_t>(Size, Length - Offset)));
        FileReadAt(Nuv, Offset, reinterpret_cast<std::uint8_t*>(Old.data()), Old.size());
    }
    std::string Image = NuvJournalImage(Length, Offset, Old);
    PlatformFile Journal = FileCreate(NuvJournalPath());
    FileWriteAt(Journal, 0, reinterpret_cast<const std::uint8_t*>(Image.data()), Image.size());
    FileClose(Journal);
}

void NuvJournalEnd() {
    FileErase(NuvJournalPath());
}

void NuvJournalRecover() {
    if (!FileIsRegular(NuvJournalPath())) {
        return;
    }
    // Without the lock, the journal could belong to a write that another node is still making.
    if (!NodeLockHeld()) {
        RunError(DosLockViolation,
                 "NUV journal " + NuvJournalPath() + " used without the node lock");
    }
    NuvJournalEntry Entry = NuvJournalParse(FileReadAll(NuvJournalPath()));
    std::string Nuv = NuvFilePath();
    // A journal cut short was still being written: the NUV file is as it
    // was. So is a NUV file that is gone.
    if (Entry.Complete && FileIsRegular(Nuv)) {
        PlatformFile File = FileOpen(Nuv, FileMode::ReadWrite);
        if (!Entry.Old.empty()) {
            FileWriteAt(File, Entry.Offset, reinterpret_cast<const std::uint8_t*>(Entry.Old.data()),
                        Entry.Old.size());
        }
        if (FileSize(File) > Entry.Length) {
            FileTruncate(File, Entry.Length);
        }
        // The restored bytes are synced before the journal, their only other copy, is erased. A
        // run that stops earlier can simply repeat the recovery.
        FileSync(File);
        FileClose(File);
    }
    NuvJournalEnd();
}
