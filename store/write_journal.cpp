#include "store/write_journal.h"

#include <algorithm>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os/ascii_case.h"
#include "platform/os/run_error.h"
#include "store/node_lock.h"

namespace {

constexpr std::string_view Magic = "QXJ3";
constexpr std::string_view Trailer = "QXJ$";
constexpr std::string_view TempName = "QUORIX.JNT";

// A file the group writes: its identity and size when first planned, and
// every byte the group changes in it (offset -> new byte).
struct PlannedFile {
    std::string Path;
    std::uint64_t Device = 0, Inode = 0, Size = 0;
    std::map<std::uint64_t, std::uint8_t> Bytes;
};

// One change in the order planned; a Write names its file, whose bytes all
// go where its first write was planned.
struct Step {
    JournalKind Kind;
    std::size_t File = 0;
    std::string Path, Target, Bytes;
    std::uint64_t Offset = 0;
};

struct Group {
    bool Open = false;
    std::vector<PlannedFile> Files;
    std::vector<Step> Steps;
};

// Program-wide: one hold of the node lock at a time, as the lock itself.
Group& Planned = *new Group;
std::vector<std::string>& BoardDirs = *new std::vector<std::string>;
JournalReportFn ReportTo = nullptr;
JournalRecovery RecoveryMode = JournalRecovery::Apply;

void Report(const std::string& Message) {
    if (ReportTo != nullptr) {
        ReportTo(Message);
    }
}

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
        Value = (Value << 8) | static_cast<std::uint8_t>(From[static_cast<std::size_t>(I)]);
    }
    From.remove_prefix(8);
    return true;
}

void PutText(std::string& To, std::string_view Text) {
    PutU64(To, Text.size());
    To += Text;
}

bool GetText(std::string_view& From, std::string& Text) {
    std::uint64_t Size = 0;
    if (!GetU64(From, Size) || From.size() < Size) {
        return false;
    }
    Text = std::string(From.substr(0, Size));
    From.remove_prefix(Size);
    return true;
}

// FNV-1a over 64 bits: a torn or altered journal does not pass.
std::uint64_t Checksum(std::string_view Bytes) {
    std::uint64_t Hash = 14695981039346656037ull;
    for (char Ch : Bytes) {
        Hash = (Hash ^ static_cast<std::uint8_t>(Ch)) * 1099511628211ull;
    }
    return Hash;
}

std::string JournalPath() {
    return NodeLockDir() + std::string(JournalFileName);
}

// A journal outlives the run's current directory: its paths are from the
// root.
std::string Absolute(std::string Path) {
    if (!Path.empty() && Path[0] == '/') {
        return Path;
    }
    char Cwd[4096];
    if (::getcwd(Cwd, sizeof Cwd) == nullptr) {
        RunError(DosPathNotFound, "journal: the current directory cannot be read");
    }
    return std::string(Cwd) + "/" + (Path.starts_with("./") ? Path.substr(2) : Path);
}

bool SamePath(std::string_view A, std::string_view B) {
    return AsciiSameIgnoringCase(A, B);
}

struct Identity {
    bool Found = false;
    std::uint64_t Device = 0, Inode = 0, Size = 0;
};

Identity IdentityOf(int Fd) {
    struct stat Info {};
    if (::fstat(Fd, &Info) != 0) {
        return {};
    }
    return {true, static_cast<std::uint64_t>(Info.st_dev), static_cast<std::uint64_t>(Info.st_ino),
            static_cast<std::uint64_t>(Info.st_size)};
}

Identity IdentityAt(const std::string& Path) {
    struct stat Info {};
    if (::stat(Path.c_str(), &Info) != 0 || !S_ISREG(Info.st_mode)) {
        return {};
    }
    return {true, static_cast<std::uint64_t>(Info.st_dev), static_cast<std::uint64_t>(Info.st_ino),
            static_cast<std::uint64_t>(Info.st_size)};
}

PlannedFile* FindPlanned(std::uint64_t Device, std::uint64_t Inode) {
    for (PlannedFile& F : Planned.Files) {
        if (F.Device == Device && F.Inode == Inode) {
            return &F;
        }
    }
    return nullptr;
}

PlannedFile* PlannedFor(const PlatformFile& File) {
    if (Planned.Files.empty()) {
        return nullptr;
    }
    Identity Id = IdentityOf(File.Fd);
    return Id.Found ? FindPlanned(Id.Device, Id.Inode) : nullptr;
}

// The size of the text file at Path once the group's appends to it are made.
std::uint64_t PlannedTextSize(const std::string& Disk, std::string& LastByte) {
    Identity Id = IdentityAt(Disk);
    std::uint64_t Size = Id.Found ? Id.Size : 0;
    LastByte.clear();
    if (Size > 0) {
        PlatformFile File = FileOpen(Disk, FileMode::ReadOnly);
        std::uint8_t Last = 0;
        FileReadAt(File, Size - 1, &Last, 1);
        LastByte = std::string(1, static_cast<char>(Last));
    }
    for (const Step& S : Planned.Steps) {
        if (S.Kind == JournalKind::Append && SamePath(S.Path, Disk)) {
            Size = S.Offset + S.Bytes.size();
            LastByte = S.Bytes.substr(S.Bytes.size() - 1);
        }
    }
    return Size;
}

// The bytes that go before a line so that it starts a line of its own.
std::string LineStart(std::string_view LastByte) {
    if (LastByte.empty() || LastByte == "\n") {
        return "";
    }
    return LastByte == "\r" ? "\n" : "\r\n";
}

void AppendNow(const std::string& Disk, std::string_view Bytes) {
    PlatformFile File = FileIsRegular(Disk) ? FileOpen(Disk, FileMode::Append) : FileCreate(Disk);
    FileAppendBytes(File, Bytes);
    FileClose(File);
}

std::string LastBytesOf(const std::string& Disk) {
    Identity Id = IdentityAt(Disk);
    if (!Id.Found || Id.Size == 0) {
        return "";
    }
    PlatformFile File = FileOpen(Disk, FileMode::ReadOnly);
    std::uint8_t Last = 0;
    FileReadAt(File, Id.Size - 1, &Last, 1);
    return std::string(1, static_cast<char>(Last));
}

// The entries of the group: each file's changed bytes in runs of
// neighbouring offsets, at the place of its first write.
std::vector<JournalEntry> GroupEntries() {
    std::vector<JournalEntry> Entries;
    for (const Step& S : Planned.Steps) {
        JournalEntry E;
        E.Kind = S.Kind;
        E.Path = S.Path;
        if (S.Kind != JournalKind::Write) {
            E.Target = S.Target;
            E.Offset = S.Offset;
            E.New = S.Bytes;
            Entries.push_back(std::move(E));
            continue;
        }
        const PlannedFile& F = Planned.Files[S.File];
        PlatformFile File = FileOpen(F.Path, FileMode::ReadOnly);
        for (auto At = F.Bytes.begin(); At != F.Bytes.end();) {
            JournalEntry Run;
            Run.Kind = JournalKind::Write;
            Run.Path = F.Path;
            Run.Device = F.Device;
            Run.Inode = F.Inode;
            Run.Size = F.Size;
            Run.Offset = At->first;
            std::uint64_t Next = At->first;
            for (; At != F.Bytes.end() && At->first == Next; ++At, ++Next) {
                Run.New += static_cast<char>(At->second);
            }
            if (Run.Offset < F.Size) {
                Run.Old.resize(static_cast<std::size_t>(
                    std::min<std::uint64_t>(Run.New.size(), F.Size - Run.Offset)));
                FileReadAt(File, Run.Offset, reinterpret_cast<std::uint8_t*>(Run.Old.data()),
                           Run.Old.size());
            }
            Entries.push_back(std::move(Run));
        }
    }
    return Entries;
}

// The file at Path is the one the entry was planned on.
bool SameFile(const JournalEntry& E, const Identity& Id) {
    return Id.Found && Id.Device == E.Device && Id.Inode == E.Inode;
}

void ApplyWrite(const JournalEntry& E) {
    PlatformFile File = FileOpen(E.Path, FileMode::ReadWrite);
    if (!SameFile(E, IdentityOf(File.Fd))) {
        RunError(DosAccessDenied, "journal: " + FileReportPath(E.Path) +
                                      " was replaced by another file while the node lock was held");
    }
    FileWriteAt(File, E.Offset, reinterpret_cast<const std::uint8_t*>(E.New.data()), E.New.size());
    FileClose(File);
}

void MakeEntry(const JournalEntry& E) {
    switch (E.Kind) {
    case JournalKind::Write:
        ApplyWrite(E);
        break;
    case JournalKind::Append:
        AppendNow(E.Path, E.New);
        break;
    case JournalKind::Move:
        FileRename(E.Path, E.Target);
        break;
    case JournalKind::Erase:
        if (FileIsRegular(E.Path)) {
            FileErase(E.Path);
        }
        break;
    }
}

bool InBoard(const std::string& Path) {
    std::size_t Slash = Path.rfind('/');
    if (Slash == std::string::npos || Path.find("/../") != std::string::npos ||
        Path.find("/./") != std::string::npos) {
        return false;
    }
    std::string Dir = Path.substr(0, Slash + 1);
    for (const std::string& Board : BoardDirs) {
        if (SamePath(Dir, Board)) {
            return true;
        }
    }
    return false;
}

bool Writable(const std::string& Path) {
    return ::access(Path.c_str(), W_OK) == 0;
}

// Something that is not a regular file has the name.
bool PathTaken(const std::string& Path) {
    struct stat Info {};
    return ::stat(Path.c_str(), &Info) == 0;
}

enum class BoardCheck { Inside, Anywhere };

// Why the entries cannot be made as they stand, or "".
std::string Unusable(const std::vector<JournalEntry>& Entries, BoardCheck Check) {
    for (const JournalEntry& E : Entries) {
        std::string Shown = FileReportPath(E.Path);
        if (Check == BoardCheck::Inside &&
            (!InBoard(E.Path) || (E.Kind == JournalKind::Move && !InBoard(E.Target)))) {
            return "it names " + Shown + (E.Kind == JournalKind::Move ? " or its new name" : "") +
                   ", outside this board's directories";
        }
        if (E.Kind == JournalKind::Write) {
            if (!SameFile(E, IdentityAt(E.Path))) {
                return "it was written for another file than " + Shown + " is now";
            }
            if (!Writable(E.Path)) {
                return "the door cannot write " + Shown;
            }
        } else if (E.Kind == JournalKind::Append) {
            std::string Dir = E.Path.substr(0, E.Path.rfind('/') + 1);
            bool Regular = FileIsRegular(E.Path);
            if (Regular ? !Writable(E.Path) : PathTaken(E.Path) || !Writable(Dir)) {
                return "the door cannot write " + Shown;
            }
        }
    }
    return "";
}

void MoveAside(const std::string& Path, const std::string& Why) {
    std::string Name = "QUORIX.BAD";
    for (unsigned N = 1; FileIsRegular(NodeLockDir() + Name); ++N) {
        std::string Digits = std::to_string(N);
        Name = "QUORIX.B" + std::string(Digits.size() < 2 ? "A" : "") + Digits;
        if (Digits.size() > 2) {
            RunError(DosAccessDenied, "journal " + FileReportPath(Path) +
                                          " cannot be moved aside: QUORIX.BAD to QUORIX.B99 taken");
        }
    }
    FileRename(Path, NodeLockDir() + Name);
    Report(std::string(JournalFileName) + " not applied, " + Why + ": moved aside as " + Name);
}

// Finishes one entry left by a run that ended inside its bracket.
void Finish(const JournalEntry& E) {
    std::string Shown = FileReportPath(E.Path);
    switch (E.Kind) {
    case JournalKind::Write: {
        PlatformFile File = FileOpen(E.Path, FileMode::ReadWrite);
        std::uint64_t Size = FileSize(File);
        std::string Now;
        if (Size > E.Offset) {
            Now.resize(
                static_cast<std::size_t>(std::min<std::uint64_t>(E.New.size(), Size - E.Offset)));
            FileReadAt(File, E.Offset, reinterpret_cast<std::uint8_t*>(Now.data()), Now.size());
        }
        switch (JournalWriteState(E, Now, Size)) {
        case JournalState::Done:
            break;
        case JournalState::Undone:
            FileWriteAt(File, E.Offset, reinterpret_cast<const std::uint8_t*>(E.New.data()),
                        E.New.size());
            break;
        case JournalState::Changed:
            Report(std::string(JournalFileName) + ": " + Shown + " at byte " +
                   std::to_string(E.Offset) + " was changed since, left alone");
            break;
        }
        FileClose(File);
        break;
    }
    case JournalKind::Append: {
        std::string Bytes = FileIsRegular(E.Path) ? FileReadAll(E.Path) : "";
        std::string_view From =
            E.Offset <= Bytes.size() ? std::string_view(Bytes).substr(E.Offset) : "";
        std::string_view Line = E.New;
        // The line itself, without what went before it to start a line.
        while (!Line.empty() && (Line[0] == '\r' || Line[0] == '\n')) {
            Line.remove_prefix(1);
        }
        if (JournalAppendState(E, From, std::string_view(Bytes).ends_with(Line)) ==
            JournalState::Done) {
            break;
        }
        if (E.Offset <= Bytes.size() && Bytes.size() - E.Offset < E.New.size() &&
            std::string_view(E.New).starts_with(From)) {
            // The append was cut short: its rest.
            AppendNow(E.Path, std::string_view(E.New).substr(From.size()));
        } else {
            AppendNow(E.Path, LineStart(LastBytesOf(E.Path)) + std::string(Line));
        }
        break;
    }
    case JournalKind::Move: {
        bool From = FileIsRegular(E.Path), To = FileIsRegular(E.Target);
        if (From && !To) {
            FileRename(E.Path, E.Target);
        } else if (From && To) {
            Report(std::string(JournalFileName) + ": " + Shown + " not moved, " +
                   FileReportPath(E.Target) + " is taken, left alone");
        }
        break;
    }
    case JournalKind::Erase:
        if (FileIsRegular(E.Path)) {
            FileErase(E.Path);
        }
        break;
    }
}

} // namespace

void JournalUseDirs(std::vector<std::string> Dirs) {
    BoardDirs.clear();
    for (const std::string& Dir : Dirs) {
        std::string Disk = Absolute(FileDiskPath(Dir));
        if (!Disk.empty() && Disk.back() != '/') {
            Disk += '/';
        }
        BoardDirs.push_back(Disk);
    }
}

void JournalSetReport(JournalReportFn Report) {
    ReportTo = Report;
}

void JournalSetRecovery(JournalRecovery Recovery) {
    RecoveryMode = Recovery;
}

bool JournalPending() {
    return !NodeLockDir().empty() && FileIsRegular(JournalPath());
}

std::string JournalBytes(const std::vector<JournalEntry>& Entries) {
    std::string Bytes(Magic);
    PutU64(Bytes, Entries.size());
    for (const JournalEntry& E : Entries) {
        Bytes += static_cast<char>(E.Kind);
        PutText(Bytes, E.Path);
        PutText(Bytes, E.Target);
        PutU64(Bytes, E.Device);
        PutU64(Bytes, E.Inode);
        PutU64(Bytes, E.Size);
        PutU64(Bytes, E.Offset);
        PutText(Bytes, E.Old);
        PutText(Bytes, E.New);
    }
    PutU64(Bytes, Checksum(Bytes));
    Bytes += Trailer;
    return Bytes;
}

bool JournalParse(std::string_view Bytes, std::vector<JournalEntry>& Entries) {
    Entries.clear();
    const std::size_t Tail = 8 + Trailer.size();
    if (Bytes.size() < Magic.size() + 8 + Tail || !Bytes.starts_with(Magic) ||
        !Bytes.ends_with(Trailer)) {
        return false;
    }
    std::string_view Sum = Bytes.substr(Bytes.size() - Tail, 8);
    std::uint64_t Stored = 0;
    if (!GetU64(Sum, Stored) || Stored != Checksum(Bytes.substr(0, Bytes.size() - Tail))) {
        return false;
    }
    std::string_view Body = Bytes.substr(Magic.size(), Bytes.size() - Tail - Magic.size());
    std::uint64_t Count = 0;
    if (!GetU64(Body, Count)) {
        return false;
    }
    for (std::uint64_t I = 0; I < Count; ++I) {
        if (Body.empty()) {
            return false;
        }
        JournalEntry E;
        E.Kind = static_cast<JournalKind>(Body[0]);
        Body.remove_prefix(1);
        if (E.Kind != JournalKind::Write && E.Kind != JournalKind::Append &&
            E.Kind != JournalKind::Move && E.Kind != JournalKind::Erase) {
            return false;
        }
        if (!GetText(Body, E.Path) || !GetText(Body, E.Target) || !GetU64(Body, E.Device) ||
            !GetU64(Body, E.Inode) || !GetU64(Body, E.Size) || !GetU64(Body, E.Offset) ||
            !GetText(Body, E.Old) || !GetText(Body, E.New)) {
            return false;
        }
        // What the door itself never writes: no path, old bytes longer than
        // the new, or old bytes that would lie beyond the file's size.
        if (E.Path.empty() || E.Path[0] != '/' || E.Old.size() > E.New.size() ||
            (E.Kind == JournalKind::Write &&
             (E.New.empty() || E.Offset > E.Size ||
              E.Old.size() != std::min<std::uint64_t>(E.New.size(), E.Size - E.Offset))) ||
            (E.Kind == JournalKind::Move && E.Target.empty())) {
            return false;
        }
        Entries.push_back(std::move(E));
    }
    return Body.empty();
}

JournalState JournalWriteState(const JournalEntry& E, std::string_view Now, std::uint64_t SizeNow) {
    const std::string_view New = E.New, Old = E.Old;
    const bool Lengthens = Old.size() < New.size();
    if (Now == New && (!Lengthens || SizeNow == E.Offset + New.size())) {
        return JournalState::Done;
    }
    // The new bytes up to some point and the old ones after it: not made, or
    // a write of ours cut short.
    std::size_t K = 0;
    while (K < Now.size() && Now[K] == New[K]) {
        ++K;
    }
    bool Torn;
    if (K <= Old.size()) {
        Torn = Now.size() == Old.size() && Now.substr(K) == Old.substr(K);
    } else {
        Torn = Now.size() == K;
    }
    // A write that lengthens the file finds nothing after what it wrote; one
    // inside the file, whatever the host added since.
    if (Torn && (!Lengthens || SizeNow == E.Offset + Now.size())) {
        return JournalState::Undone;
    }
    return JournalState::Changed;
}

JournalState JournalAppendState(const JournalEntry& E, std::string_view FromOffset,
                                bool EndsWithLine) {
    return FromOffset.starts_with(E.New) || EndsWithLine ? JournalState::Done
                                                         : JournalState::Undone;
}

void JournalWriteAt(const PlatformFile& File, std::uint64_t Offset, const std::uint8_t* Data,
                    std::size_t Size) {
    if (!Planned.Open) {
        FileWriteAt(File, Offset, Data, Size);
        return;
    }
    Identity Id = IdentityOf(File.Fd);
    if (!Id.Found) {
        RunError(DosAccessDenied,
                 "journal: cannot tell which file " + FileReportPath(File.Path) + " is");
    }
    PlannedFile* F = FindPlanned(Id.Device, Id.Inode);
    // What the file holds now under the group's earlier writes; only the
    // bytes that differ join the group.
    std::vector<std::uint8_t> Now(Size);
    std::uint64_t OnDisk = Offset < Id.Size ? std::min<std::uint64_t>(Size, Id.Size - Offset) : 0;
    if (OnDisk > 0) {
        FileReadAt(File, Offset, Now.data(), static_cast<std::size_t>(OnDisk));
    }
    std::vector<bool> Known(Size, false);
    std::fill(Known.begin(), Known.begin() + static_cast<std::ptrdiff_t>(OnDisk), true);
    if (F != nullptr) {
        for (auto At = F->Bytes.lower_bound(Offset);
             At != F->Bytes.end() && At->first < Offset + Size; ++At) {
            Now[At->first - Offset] = At->second;
            Known[At->first - Offset] = true;
        }
    }
    for (std::size_t I = 0; I < Size; ++I) {
        if (Known[I] && Now[I] == Data[I]) {
            continue;
        }
        if (F == nullptr) {
            Planned.Files.push_back({Absolute(File.Path), Id.Device, Id.Inode, Id.Size, {}});
            F = &Planned.Files.back();
            Step S{JournalKind::Write, 0, {}, {}, {}, 0};
            S.File = Planned.Files.size() - 1;
            Planned.Steps.push_back(S);
        }
        F->Bytes[Offset + I] = Data[I];
    }
}

void JournalReadAt(const PlatformFile& File, std::uint64_t Offset, std::uint8_t* Data,
                   std::size_t Size) {
    PlannedFile* F = PlannedFor(File);
    if (F == nullptr) {
        FileReadAt(File, Offset, Data, Size);
        return;
    }
    std::uint64_t End = std::max(F->Size, F->Bytes.empty() ? 0 : F->Bytes.rbegin()->first + 1);
    if (Offset + Size > End) {
        // Past the end with the group's writes too: the read-past-end stop.
        FileReadAt(File, Offset, Data, Size);
    }
    std::uint64_t OnDisk = Offset < F->Size ? std::min<std::uint64_t>(Size, F->Size - Offset) : 0;
    if (OnDisk > 0) {
        FileReadAt(File, Offset, Data, static_cast<std::size_t>(OnDisk));
    }
    for (auto At = F->Bytes.lower_bound(Offset); At != F->Bytes.end() && At->first < Offset + Size;
         ++At) {
        Data[At->first - Offset] = At->second;
    }
}

std::uint64_t JournalFileSize(const PlatformFile& File) {
    std::uint64_t Size = FileSize(File);
    PlannedFile* F = PlannedFor(File);
    if (F != nullptr && !F->Bytes.empty()) {
        Size = std::max(Size, F->Bytes.rbegin()->first + 1);
    }
    return Size;
}

void JournalAppendLine(std::string_view Path, std::string_view Line) {
    std::string Disk = Absolute(FileDiskPath(Path));
    std::string Last;
    std::uint64_t Size = PlannedTextSize(Disk, Last);
    std::string Bytes = LineStart(Last) + std::string(Line) + "\r\n";
    if (!Planned.Open) {
        AppendNow(Disk, Bytes);
        return;
    }
    Planned.Steps.push_back({JournalKind::Append, 0, Disk, "", Bytes, Size});
}

void JournalMove(std::string_view From, std::string_view To) {
    if (!Planned.Open) {
        FileRename(From, To);
        return;
    }
    if (JournalFileExists(To)) {
        RunError(DosAccessDenied, "rename " + FileReportPath(FileDiskPath(From)) + " to " +
                                      FileReportPath(FileDiskPath(To)));
    }
    Planned.Steps.push_back(
        {JournalKind::Move, 0, Absolute(FileDiskPath(From)), Absolute(FileDiskPath(To)), "", 0});
}

void JournalErase(std::string_view Path) {
    if (!Planned.Open) {
        FileErase(Path);
        return;
    }
    Planned.Steps.push_back({JournalKind::Erase, 0, Absolute(FileDiskPath(Path)), "", "", 0});
}

bool JournalFileExists(std::string_view Path) {
    std::string Disk = Absolute(FileDiskPath(Path));
    bool Exists = FileIsRegular(Disk);
    for (const Step& S : Planned.Steps) {
        if (S.Kind == JournalKind::Write) {
            continue;
        }
        if (SamePath(S.Path, Disk)) {
            Exists = S.Kind == JournalKind::Append;
        } else if (S.Kind == JournalKind::Move && SamePath(S.Target, Disk)) {
            Exists = true;
        }
    }
    return Exists;
}

void JournalRecover() {
    if (RecoveryMode == JournalRecovery::Leave) {
        return;
    }
    const std::string Path = JournalPath();
    if (!FileIsRegular(Path)) {
        return;
    }
    std::vector<JournalEntry> Entries;
    if (!JournalParse(FileReadAll(Path), Entries)) {
        MoveAside(Path, "it is torn or not a journal of this door");
        return;
    }
    std::string Why = Unusable(Entries, BoardCheck::Inside);
    if (!Why.empty()) {
        MoveAside(Path, Why);
        return;
    }
    for (const JournalEntry& E : Entries) {
        Finish(E);
    }
    FileErase(Path);
}

void JournalOpenGroup() {
    Planned.Files.clear();
    Planned.Steps.clear();
    Planned.Open = true;
}

void JournalCommit() {
    if (!Planned.Open) {
        return;
    }
    std::vector<JournalEntry> Entries = GroupEntries();
    Planned.Open = false;
    Planned.Files.clear();
    Planned.Steps.clear();
    if (Entries.empty()) {
        return;
    }
    // A single line appended needs no journal: an append cut short is cut
    // off again by the file layer.
    if (Entries.size() == 1 && Entries[0].Kind == JournalKind::Append) {
        MakeEntry(Entries[0]);
        return;
    }
    // A target the door cannot write is found before the first change, so
    // the group stops with nothing of it made.
    std::string Why = Unusable(Entries, BoardCheck::Anywhere);
    if (!Why.empty()) {
        RunError(DosAccessDenied, Why);
    }
    // The journal is whole under its own name before the first change.
    std::string Bytes = JournalBytes(Entries);
    FileCreateWhole(JournalPath(), NodeLockDir() + std::string(TempName),
                    reinterpret_cast<const std::uint8_t*>(Bytes.data()), Bytes.size());
    for (const JournalEntry& E : Entries) {
        MakeEntry(E);
    }
    FileErase(JournalPath());
}

void JournalDiscard() {
    Planned.Open = false;
    Planned.Files.clear();
    Planned.Steps.clear();
}
