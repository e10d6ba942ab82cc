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
    // The person's card number as the encoder reads it (in the site's card-number format);
    // 0 when the person has none or the text is no card number.
    static int ExpectedCardNo(const REmployee &Emp);
    // "卡号不一致!" with both numbers, as the operator reads them.
    static QString CardDiffersText(int EncoderCardNo, const REmployee &Emp);

    // The permission the person's card must carry: the person's own for AccessID < 0, the
    // predefined permission AccessID from its registry for AccessID > 0, none for 0 or a
    // predefined permission that no longer exists.
    static std::optional<RAcsData> EffectivePermission(const REmployee &Emp);
    // Its access string as the card state compares it.
    static QString EffectiveAcsString(const REmployee &Emp);

    // Reads the card number on the encoder, checks it is the person's (a different card: the
    // error box "卡号不一致!" and nothing written), writes Permission to that card only with
    // the person's identity as the index, reads it back, logs "写权限" with the outcome, and
    // records the write (complete only when read back equal; a card that got a part or could
    // not be read back is recorded incomplete). The encoder's status of the last command
    // stays in the card writer for the result line.
    static TWriteAcsResult WritePermission(const REmployee &Emp, const std::optional<RAcsData> &Permission);
    // The same with the person's effective permission.
    static TWriteAcsResult WritePermission(const REmployee &Emp);

    // The two halves of the write, for callers that checked the card number themselves and
    // verify the card before recording it: writes Permission to the card CardNo (as the
    // encoder reads it) and logs "写权限" with the outcome (the image written stays in the
    // card writer) ...
    static bool WriteCard(const REmployee &Emp, int CardNo, const RAcsData &Permission);
    // ... and records what the person's card carries now (Complete false: the card must be
    // written again).
    static void RecordWrite(const REmployee &Emp, const RAcsData &Permission, bool Complete);
};
