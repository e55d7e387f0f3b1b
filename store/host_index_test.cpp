/*
 * Checks insertion into the host's name tree through the vector of entries it leaves behind, with
 * no file involved. The first test grows a tree from nothing and compares each parent, stored name
 * and final link, then decodes every Image to show that bytes and fields agree. The second checks
 * byte for byte that an existing entry changes in one link alone. The last builds damaged and full
 * indexes, with Made supplying links that no insertion would produce, and checks that a refusal
 * leaves the entries as they were.
 */
#include "store/host_index.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

TEST(HostIndexAdd, NamesHangInTheTreeAsTheHostLinksThem) {
    struct Step {
        const char* Name;
        std::uint32_t User;
        HostIndexName Kind;
        std::int32_t Parent; // the entry whose link now points at the new one
        std::string Stored;
    };
    const std::string Long(40, 'a');
    // The steps build on each other, so their order fixes the entry numbers: the step at position
    // n becomes entry n, and Parent refers to those numbers.
    const Step Steps[] = {
        {"mike", 0, HostIndexName::Handle, HostIndexNone, "MIKE"}, // the root
        {"Carl", 0, HostIndexName::RealName, 0, "CARL"},           // smaller: left
        {"zed", 1, HostIndexName::Handle, 0, "ZED"},               // larger: right
        {"Mike", 1, HostIndexName::RealName, 2, "MIKE"},           // equal: right
        {"MIK", 2, HostIndexName::Handle, 1, "MIK"},               // a start is smaller
        {"\x90ve", 2, HostIndexName::RealName, 2, "\x90VE"},       // bytes compare unsigned
        {Long.c_str(), 300, HostIndexName::Handle, 1, std::string(36, 'A')}, // cut to 36
    };
    struct Links {
        std::int16_t Left, Right;
    };
    // Traced from the steps: MIK is below MIKE, so it goes left to CARL, then right of it as entry
    // 4. The second MIKE goes right to ZED and left of it as entry 3. The name starting with byte
    // 0x90 passes ZED on the right as entry 5; as a signed char it would have gone left of MIKE.
    const Links After[] = {{1, 2}, {6, 4}, {3, 5}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}};

    std::vector<HostIndexRecord> Entries;
    for (const Step& S : Steps) {
        HostIndexAddition A = HostIndexAdd(Entries, S.Name, S.User, S.Kind);
        // Stops at the first refusal, since Entries.back() below would otherwise be an older
        // entry, or none.
        ASSERT_EQ(A.Outcome, HostIndexOutcome::Added) << S.Name;
        EXPECT_EQ(A.Entry, Entries.size() - 1) << S.Name;
        EXPECT_EQ(A.Parent, S.Parent) << S.Name;
        const HostIndexRecord& New = Entries.back();
        EXPECT_EQ(New.Name, S.Stored);
        EXPECT_EQ(New.Number, static_cast<std::int16_t>(S.User));
        EXPECT_EQ(New.RealName, S.Kind == HostIndexName::RealName);
        EXPECT_FALSE(New.Deleted);
    }
    ASSERT_EQ(Entries.size(), std::size(After));
    for (std::size_t E = 0; E < Entries.size(); ++E) {
        EXPECT_EQ(Entries[E].Left, After[E].Left) << E;
        EXPECT_EQ(Entries[E].Right, After[E].Right) << E;
        // Every entry's bytes say what its fields say.
        HostIndexRecord Read = HostIndexDecode(Entries[E].Image.data());
        EXPECT_EQ(Read.Name, Entries[E].Name) << E;
        EXPECT_EQ(Read.Number, Entries[E].Number) << E;
        EXPECT_EQ(Read.Left, After[E].Left) << E;
        EXPECT_EQ(Read.Right, After[E].Right) << E;
        EXPECT_EQ(Read.RealName, Entries[E].RealName) << E;
    }
}

TEST(HostIndexAdd, OnlyTheParentsLinkChangesInAnEntryThere) {
    // An entry of the host's with bytes the door does not name.
    std::vector<HostIndexRecord> Entries;
    HostIndexAdd(Entries, "MIKE", 4, HostIndexName::Handle);
    // MIKE occupies bytes 1 to 4 after its length byte, so byte 20 is outside the name and must
    // survive the parent's encoding.
    Entries[0].Image[20] = 0x5A; // behind the name's length
    Entries[0].Image[44] = 1;
    // Decoding again brings the fields in line with the edited Image. Without it Deleted would
    // still be false, and encoding the parent would clear byte 44.
    Entries[0] = HostIndexDecode(Entries[0].Image.data());
    auto Before = Entries[0].Image;
    HostIndexAdd(Entries, "ZED", 5, HostIndexName::Handle);
    auto Expected = Before;
    // Right lies at offset 41, low byte first: the link goes from -1 (FF FF) to entry 1 (01 00).
    Expected[41] = 1;
    Expected[42] = 0;
    EXPECT_EQ(Entries[0].Image, Expected);
}

// An index of entries of the names given, with the links given.
std::vector<HostIndexRecord> Made(const std::vector<std::tuple<std::string, int, int>>& Nodes) {
    std::vector<HostIndexRecord> Entries;
    for (const auto& [Name, Left, Right] : Nodes) {
        HostIndexRecord R = HostIndexNew();
        R.Name = Name;
        R.Left = static_cast<std::int16_t>(Left);
        R.Right = static_cast<std::int16_t>(Right);
        // Brings Image in step with the fields, because the refusal checks compare Images. The
        // links are stored unchecked, which is what lets a case describe a damaged tree.
        HostIndexEncode(R);
        Entries.push_back(R);
    }
    return Entries;
}

TEST(HostIndexAdd, ADamagedTreeOrAFullIndexTakesNothing) {
    struct Case {
        const char* What;
        std::vector<std::tuple<std::string, int, int>> Nodes;
        const char* Name;
        std::uint32_t User;
        HostIndexOutcome Outcome;
    };
    // In the walk that loops, D goes left from M to C, then right from C back to M; after two
    // steps in a tree of two entries it is given up. The bad link 9 does no harm to X, which goes
    // right and never meets it.
    const Case Cases[] = {
        {"a link past the last entry", {{"M", 1, -1}}, "C", 0, HostIndexOutcome::BrokenTree},
        {"a link below -1", {{"M", -1, -2}}, "X", 0, HostIndexOutcome::BrokenTree},
        {"a link back up the walk",
         {{"M", 1, -1}, {"C", -1, 0}},
         "D",
         0,
         HostIndexOutcome::BrokenTree},
        {"an entry linked to itself", {{"M", 0, -1}}, "A", 0, HostIndexOutcome::BrokenTree},
        {"a bad link off the walk", {{"M", 9, -1}}, "X", 0, HostIndexOutcome::Added},
        {"user number 32767", {{"M", -1, -1}}, "X", 32767, HostIndexOutcome::Added},
        {"user number 32768", {{"M", -1, -1}}, "X", 32768, HostIndexOutcome::NoRoom},
    };
    for (const Case& C : Cases) {
        std::vector<HostIndexRecord> Entries = Made(C.Nodes);
        const std::vector<HostIndexRecord> Before = Entries;
        HostIndexAddition A = HostIndexAdd(Entries, C.Name, C.User, HostIndexName::Handle);
        EXPECT_EQ(A.Outcome, C.Outcome) << C.What;
        if (C.Outcome != HostIndexOutcome::Added) {
            ASSERT_EQ(Entries.size(), Before.size()) << C.What;
            for (std::size_t E = 0; E < Entries.size(); ++E) {
                EXPECT_EQ(Entries[E].Image, Before[E].Image) << C.What;
            }
        } else {
            EXPECT_EQ(Entries.size(), Before.size() + 1) << C.What;
        }
    }

    // Entry numbers end at 32767.
    std::vector<HostIndexRecord> Full(32767, HostIndexNew());
    // The new entry gets number 32767, the largest a 16-bit link can hold; the next would need
    // 32768 and is refused.
    EXPECT_EQ(HostIndexAdd(Full, "A", 1, HostIndexName::Handle).Outcome, HostIndexOutcome::Added);
    EXPECT_EQ(HostIndexAdd(Full, "B", 1, HostIndexName::Handle).Outcome, HostIndexOutcome::NoRoom);
    EXPECT_EQ(Full.size(), 32768u);
}

} // namespace
