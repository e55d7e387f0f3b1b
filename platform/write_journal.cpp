#include "platform/write_journal.h"

#include <algorithm>

#include "platform/node_lock.h"

namespace {

constexpr std::string_view Magic = "QXJ2";

// The journal of the bracket now held, open from its first journalled write.
// Never destroyed: a close at the program's end would come after the stop.
PlatformFile& Journal = *new PlatformFile;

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
        Value = (Value << 8) | static_cast<std::uint8_t>(From[I]);
    }
    From.remove_prefix(8);
    return true;
}

std::string JournalPath() {
    return NodeLockDir() + std::string(JournalFileName);
}

} // namespace

std::string JournalEntryBytes(const JournalEntry& Entry) {
    std::string Bytes(Magic);
    PutU64(Bytes, Entry.Path.size());
    Bytes += Entry.Path;
    PutU64(Bytes, Entry.Length);
    PutU64(Bytes, Entry.Offset);
    PutU64(Bytes, Entry.Old.size());
    Bytes += Entry.Old;
    return Bytes;
}

std::vector<JournalEntry> JournalParse(std::string_view Bytes) {
    std::vector<JournalEntry> Entries;
    for (;;) {
        if (Bytes.size() < Magic.size() || Bytes.substr(0, Magic.size()) != Magic) {
            return Entries;
        }
        Bytes.remove_prefix(Magic.size());
        JournalEntry E;
        std::uint64_t PathSize = 0, OldSize = 0;
        if (!GetU64(Bytes, PathSize) || Bytes.size() < PathSize) {
            return Entries;
        }
        E.Path = std::string(Bytes.substr(0, PathSize));
        Bytes.remove_prefix(PathSize);
        if (!GetU64(Bytes, E.Length) || !GetU64(Bytes, E.Offset) || !GetU64(Bytes, OldSize) ||
            Bytes.size() < OldSize) {
            return Entries;
        }
        // Old bytes lie inside the old length; anything else was not
        // written by the journal.
        if (E.Path.empty() || E.Offset > E.Length || OldSize > E.Length - E.Offset) {
            return Entries;
        }
        E.Old = std::string(Bytes.substr(0, OldSize));
        Bytes.remove_prefix(OldSize);
        Entries.push_back(std::move(E));
    }
}

void JournalWriteAt(const PlatformFile& File, std::uint64_t Offset, const std::uint8_t* Data,
                    std::size_t Size) {
    if (NodeLockHeld()) {
        JournalEntry E;
        E.Path = File.Path;
        E.Length = FileSize(File);
        if (Offset < E.Length) {
            E.Old.resize(
                static_cast<std::size_t>(std::min<std::uint64_t>(Size, E.Length - Offset)));
            FileReadAt(File, Offset, reinterpret_cast<std::uint8_t*>(E.Old.data()), E.Old.size());
        }
        E.Offset = Offset;
        // A write of the bytes already there changes nothing that could need
        // putting back (a pass writing back unchanged records).
        const bool Unchanged =
            Offset + Size <= E.Length &&
            std::equal(E.Old.begin(), E.Old.end(), reinterpret_cast<const char*>(Data));
        if (!Unchanged) {
            if (Journal.Fd < 0) {
                Journal = FileCreate(JournalPath());
            }
            // The entry is whole in the journal before the write begins.
            FileAppendBytes(Journal, JournalEntryBytes(E));
        }
    }
    FileWriteAt(File, Offset, Data, Size);
}

void JournalRecover() {
    std::string Path = JournalPath();
    if (!FileIsRegular(Path)) {
        return;
    }
    std::vector<JournalEntry> Entries = JournalParse(FileReadAll(Path));
    for (auto E = Entries.rbegin(); E != Entries.rend(); ++E) {
        // A file that is gone has nothing left to put back.
        if (!FileIsRegular(E->Path)) {
            continue;
        }
        PlatformFile File = FileOpen(E->Path, FileMode::ReadWrite);
        if (!E->Old.empty()) {
            FileWriteAt(File, E->Offset, reinterpret_cast<const std::uint8_t*>(E->Old.data()),
                        E->Old.size());
        }
        if (FileSize(File) > E->Length) {
            FileTruncate(File, E->Length);
        }
        FileClose(File);
    }
    FileErase(Path);
}

void JournalCommit() {
    if (Journal.Fd < 0) {
        return;
    }
    FileClose(Journal);
    FileErase(JournalPath());
}
