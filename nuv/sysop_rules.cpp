/*
 * Judges sysop commands and words their answers, without touching files or locks. A word becomes a
 * command, a name becomes a record number, and SysopRefusal then says whether that command fits
 * the case's state. After the change, SysopDoneLine or SysopGoneLine reports it. An empty refusal
 * means go ahead, and a record number of 0 means no single case was found.
 */
#include "nuv/sysop_rules.h"

#include "nuv/vote_rules.h"
#include "platform/os/ascii_case.h"

namespace {

std::string CountsOf(const NuvRecord& R) {
    return std::to_string(R.YesVotes) + " YES, " + std::to_string(R.NoVotes) + " NO, " +
           std::to_string(R.AbstainVotes) + " ABSTAIN";
}

// The case's state as the sysop reads it in quorix-nuv.
std::string StateOf(const NuvRecord& R) {
    // Callers rule out closed cases first, as a closed record without the other flags would read
    // as open. A case waiting for the sysop also reads as "open".
    if (R.Validated) {
        return "validated, waiting for his callback";
    }
    if (R.Nuked) {
        return "voted out, waiting for his callback";
    }
    return "open";
}

} // namespace

std::optional<SysopCommand> SysopCommandOf(std::string_view Word) {
    // Compares against SysopCommandWord, so reading and printing a command share one set of words.
    // A new command must be added to this list as well, or its word is not recognised.
    for (SysopCommand Command : {SysopCommand::Validate, SysopCommand::VoteOut,
                                 SysopCommand::Reopen, SysopCommand::Close}) {
        if (Word == SysopCommandWord(Command)) {
            return Command;
        }
    }
    return std::nullopt;
}

std::string SysopCommandWord(SysopCommand Command) {
    switch (Command) {
    case SysopCommand::Validate:
        return "--validate";
    case SysopCommand::VoteOut:
        return "--vote-out";
    case SysopCommand::Reopen:
        return "--reopen";
    case SysopCommand::Close:
        break;
    }
    return "--close";
}

SysopFound SysopFindCase(const std::vector<NuvRecord>& Records, std::string_view Name) {
    const std::string_view Wanted = Name.substr(0, NuvNameMax);
    SysopFound Found;
    std::vector<std::uint32_t> Exact;
    std::string Near;
    for (std::size_t I = 0; I < Records.size(); ++I) {
        const NuvRecord& R = Records[I];
        // An empty name matches nothing, not even a record whose own name is empty. Closed records
        // are passed over but still counted, so I + 1 stays the position in the file.
        if (R.Closed || Wanted.empty()) {
            continue;
        }
        if (R.Name == Wanted) {
            Exact.push_back(static_cast<std::uint32_t>(I + 1));
        } else if (AsciiSameIgnoringCase(R.Name, Wanted)) {
            // Near misses only feed the explanation; they are never chosen, even when there is
            // just one.
            Near += (Near.empty() ? "" : ", ") + R.Name;
        }
    }
    if (Exact.size() == 1) {
        Found.Number = Exact.front();
        return Found;
    }
    const std::string Quoted = "\"" + std::string(Name) + "\"";
    if (Exact.empty()) {
        Found.Why = "no case named " + Quoted + " is in the NUV file";
        if (!Near.empty()) {
            Found.Why += " (letter case counts: " + Near + ")";
        }
        return Found;
    }
    Found.Why = std::to_string(Exact.size()) + " cases named " + Quoted + " (records";
    for (std::size_t I = 0; I < Exact.size(); ++I) {
        // Two matches read "5 and 6", three read "2, 5 and 6": a space before the first, "and"
        // before the last, commas between.
        Found.Why += (I == 0                  ? " "
                      : I + 1 == Exact.size() ? " and "
                                              : ", ") +
                     std::to_string(Exact[I]);
    }
    Found.Why += "): nothing done; quorix-nuv shows them";
    return Found;
}

std::string SysopRefusal(SysopCommand Command, const NuvRecord& R, int VotesPerVoter) {
    if (R.Closed) {
        return R.Name + " is closed";
    }
    switch (Command) {
    case SysopCommand::Validate:
    case SysopCommand::VoteOut:
        if (!VoteIsOpen(R)) {
            return R.Name + " is " + StateOf(R) + " already";
        }
        return "";
    case SysopCommand::Reopen:
        // An open case can be reopened if it waits for the sysop or its counts exceed what its
        // voters could have cast. With one vote per voter, 2 YES and no voter names qualifies; 2
        // YES and two names does not.
        if (!VoteIsOpen(R) || (!VoteIsWaiting(R) && VoteCountsPlausible(R, VotesPerVoter))) {
            return R.Name + " is " + StateOf(R) +
                   ", not set aside (waiting for the sysop, or more votes than voters)";
        }
        return "";
    case SysopCommand::Close:
        break;
    }
    return "";
}

std::string SysopDoneLine(SysopCommand Command, const NuvRecord& Before, const NuvRecord& After) {
    // Taken from the record before the change, because after a reopen the counts are all 0.
    const std::string Counts = " (" + CountsOf(Before) + ")";
    switch (Command) {
    case SysopCommand::Validate:
        // A case the decision has closed has no callback left to wait for, so that ending is
        // dropped.
        return "validated " + After.Name + Counts +
               (After.Closed ? "" : "; the case waits for his callback");
    case SysopCommand::VoteOut:
        return "voted out " + After.Name + Counts +
               (After.Closed ? "" : "; the case waits for his callback");
    case SysopCommand::Reopen:
        return "reopened " + After.Name + Counts + ": votes cleared, open for voting again";
    case SysopCommand::Close:
        break;
    }
    return "closed " + After.Name + Counts + ": the host's records left as they are";
}

std::string SysopGoneLine(SysopCommand Command, const NuvRecord& After) {
    // Validate and VoteOut are the two commands that belong here: any command but Validate is
    // worded as "voted out".
    return After.Name + " is not in the host's user file: nothing " +
           (Command == SysopCommand::Validate ? "validated" : "voted out") +
           (After.Closed ? ", the case is closed" : "");
}
