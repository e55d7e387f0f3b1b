// A record of the NUV file as found on disk: decoded, encoded back unchanged,
// and the maintenance pass's view of it agreeing with the whole decode.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_stop.h"
#include "store/nuv_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    // A short input is padded with zero bytes and a long one is cut, so an input of any length
    // gives one full record.
    std::uint8_t Bytes[NuvRecordSize] = {};
    std::memcpy(Bytes, Data, std::min(Size, NuvRecordSize));

    NuvRecord Record = NuvDecode(Bytes);
    FuzzCheck(std::memcmp(Record.Image.data(), Bytes, NuvRecordSize) == 0, "image kept");
    FuzzCheck(Record.Name.size() <= NuvNameMax && Record.InfoFileName.size() <= NuvInfoFileMax &&
                  Record.AppliedTime.size() <= NuvTimeMax &&
                  Record.AppliedDate.size() <= NuvDateMax,
              "strings within their fields");
    // No field has changed since the decode, so the image must still match Bytes, including
    // whatever bytes no field accounts for.
    NuvEncode(Record);
    FuzzCheck(std::memcmp(Record.Image.data(), Bytes, NuvRecordSize) == 0,
              "a record encoded unchanged keeps every byte");

    // Read from the raw bytes and not from Record, which makes it a second reading to hold against
    // the full decode.
    const NuvCase Case = NuvCaseOf(Bytes);
    FuzzCheck(Case.Name == Record.Name && Case.InfoFileName == Record.InfoFileName &&
                  Case.Closed == Record.Closed && Case.Nuked == Record.Nuked &&
                  Case.Validated == Record.Validated,
              "the case's fields are the record's");
    // Case was just read from these same Bytes, so the call has to return false.
    FuzzCheck(!NuvPutCaseFlags(Bytes, Case), "unchanged flags write nothing");

    // Every field changed and encoded reads back as set.
    Record.Name = Record.Name.empty() ? "New Name" : "";
    Record.Closed = !Record.Closed;
    // The last voter entry and a full-length comment in the last slot reach the far ends of both
    // arrays.
    Record.Voters[NuvVoterCount] = "Last Voter";
    Record.Comments[CommentSlots] = std::string(NuvCommentMax, 'c');
    NuvEncode(Record);
    // Decoded from the image alone, so a change that NuvEncode missed would show its old value.
    const NuvRecord Again = NuvDecode(Record.Image.data());
    FuzzCheck(Again.Name == Record.Name && Again.Closed == Record.Closed &&
                  Again.Voters == Record.Voters && Again.Comments == Record.Comments,
              "changed fields read back");
    return 0;
}
