#pragma once
// Writing a holder's permission to the card on the encoder, shared by the card-issue dialog,
// the card list and the update station: the card on the encoder must be the holder's own,
// the write is logged, and what the card carries afterwards is recorded.

#include "UAccess.h"
#include "UEmpRecord.h"

#include <QString>

#include <optional>

enum class TWriteAcsResult {
    Written,
    NoPerson, // EmployeeID 0: nothing read, nothing written
    NoPermission, // no permission chosen, or the predefined one is gone
    ReadFailed, // the card number could not be read (the encoder's status tells why)
    CardDiffers, // another card lies on the encoder: "卡号不一致!" was shown
    WriteFailed, // the encoder refused or failed; the card may be incomplete
};

class TCardIssue {
public:
    // The person's card number as the card carries it: the trimmed text read as a decimal
    // number (0 when empty or not a number), as the encoder's 32 bits.
    static int ExpectedCardNo(const REmployee &Emp);

    // The permission the person's card must carry: the person's own for AccessID < 0, the
    // predefined permission AccessID from its registry for AccessID > 0, none for 0 or a
    // predefined permission that no longer exists.
    static std::optional<RAcsData> EffectivePermission(const REmployee &Emp);
    // Its access string as the card state compares it.
    static QString EffectiveAcsString(const REmployee &Emp);

    // Reads the card number on the encoder, checks it against ExpectedCardNo (a different
    // card: the error box "卡号不一致!" and nothing written), writes Permission with the
    // person's identity as the index, logs "写权限" with the outcome, and records the write
    // (a write that failed half-way is recorded as incomplete). The encoder's status of
    // the last command stays in the card writer for the result line.
    static TWriteAcsResult WritePermission(const REmployee &Emp, const std::optional<RAcsData> &Permission);
    // The same with the person's effective permission.
    static TWriteAcsResult WritePermission(const REmployee &Emp);

    // The two halves of the write, for callers that checked the card number themselves and
    // verify the card before recording it: writes Permission and logs "写权限" with the outcome
    // (the image written stays in the card writer) ...
    static bool WriteCard(const REmployee &Emp, int CardNo, const RAcsData &Permission);
    // ... and records what the card carries now (Complete false: the card must be written again).
    static void RecordWrite(const REmployee &Emp, int CardNo, const RAcsData &Permission, bool Complete);
};
