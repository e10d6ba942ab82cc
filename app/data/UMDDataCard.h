#pragma once
// The card data module: every statement on TEmployee (persons and their cards) and the
// clean-up of a deleted person's event rows. Persons are never removed: deletion marks
// and blanks the row and the next new person takes it over. Results are TRSI codes (-1:
// the row to change is not there); database errors are logged and become 8, false or no
// data set. One instance through MDCard().

#include "UDataConn.h"

#include <optional>
#include "UEmpRecord.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <array>

// One permission written to a card (TCardWrite). CardNo is the number written, in decimal.
struct RCardWrite {
    int WriteID = 0;
    int EmployeeID = 0;
    QString CardNo;
    QString AcsString;
    QDateTime WriteTime;
    QString UserCode;
    bool Complete = true; // false: the write failed half-way and the card must be written again
};

// One blacklist or cancel-blacklist card written (TBlackCardWrite): the card kind (11 or 12)
// and the five numbers it carried, 0 for an unused entry.
struct RBlackCardWrite {
    int WriteID = 0;
    int Act = 0;
    std::array<qint64, 5> Cards {};
    QDateTime WriteTime;
    QString UserCode;
};

// A card number in the register of lost cards (TLostCard): the controllers must be told of
// it by blacklist card. CardNo is in its stored form, as TEmployee keeps it.
enum class TLostReason : quint8 {
    Lost = 1, // "挂失": reported lost or stolen
    Deleted = 2, // its holder was deleted without the card coming back
    Replaced = 3, // its holder got another card number without the card coming back
};

struct RLostCard {
    int LostID = 0;
    QString CardNo;
    int EmployeeID = 0;
    QString EmployeeCode;
    QString EmployeeName;
    TLostReason Reason = TLostReason::Lost;
    QDateTime LostTime;
    QString UserCode;
    QDateTime CardEnd; // the end date the card carries; invalid: none known
    int CardLevel = 0; // the card's level (2: no end date)
    bool Restored = false; // found again: only a cancel-blacklist card is still owed
};

class TMDCard {
public:
    explicit TMDCard(TDataSystem &system);

    // A card number another person holds (the database's unique rule, for a value taken
    // since the caller's check) gives 5 from AddEmployee, EditEmployee and EditEmpCardAcs.
    // Reuses a deleted row when there is one; fills EmployeeID. WithCardAcs stores the card
    // number and access string too (otherwise a new person has neither).
    TRSI AddEmployee(REmpData &AData, bool WithCardAcs = false);
    // With loadedStamp (the TimeStamp the person was read with; a null one for a row without)
    // an edit is refused with 9 when another workstation changed the row since.
    TRSI EditEmployee(const REmpData &AData,
                      const std::optional<QDateTime> &loadedStamp = {}); // full edit; -1 when the row is missing
    TRSI DelEmployee(const REmpData &AData); // soft delete; 3 when the row is missing
    // Card number (unless MCards), permission id, access string, end date, time stamp.
    TRSI EditEmpCardAcs(const REmpData &AData, bool MCards, const std::optional<QDateTime> &loadedStamp = {});
    TRSI EditEmpBlack(const REmpData &AData, bool isBlack);
    // Stores the raw JPEG bytes; 3 when there is no such person.
    TRSI EditEmployeePhoto(int EmployeeID, const QByteArray &Photo);

    // Every person, deleted ones included, by ascending EmployeeID. All: every column with
    // the photo; otherwise the registry's column list without the photo.
    TDataSetPtr GetEmpDataSet(bool All);
    // One person with the columns of GetEmpDataSet(false); no row when there is none.
    TDataSetPtr GetEmpDataSetOf(int EmployeeID);
    TDataSetPtr GetEmployeeDataSetOne(int EmployeeID); // every column, the photo included

    // True when another person (not EmployeeID; 0 for a new one) who is not deleted holds
    // the value. False when the database fails, so a failing check never blocks the user.
    bool CheckCard(int EmployeeID, const QString &CardNo); // CardNo as typed
    bool CheckCode(int EmployeeID, const QString &Code);
    bool CheckNO(int EmployeeID, const QString &PersonCode);
    // The person other than EmployeeID, not deleted, who holds the card (CardNo as typed):
    // its name and staff number. False when nobody does or the database fails.
    bool CardHolder(int EmployeeID, const QString &CardNo, QString &Name, QString &Code);
    // How many persons not deleted have the predefined permission AccessID; -1 when the
    // database fails.
    int CountAccessHolders(int AccessID);

    // --- card writes (TCardWrite) --------------------------------------------------------
    TRSI AddCardWrite(RCardWrite &AData); // fills WriteID
    // The last write of each person (columns of RCardWrite), by ascending EmployeeID.
    TDataSetPtr GetLastCardWrites();
    // Every write of one person, the newest first.
    TDataSetPtr GetCardWriteHistory(int EmployeeID);
    static RCardWrite GetCardWriteObj(const TDataSet &DataSet);

    // --- blacklist cards written (TBlackCardWrite) ---------------------------------------
    TRSI AddBlackCardWrite(RBlackCardWrite &AData); // fills WriteID
    // Every blacklist card written, the oldest first.
    TDataSetPtr GetBlackCardWrites();
    static RBlackCardWrite GetBlackCardWriteObj(const TDataSet &DataSet);

    // --- the register of lost card numbers (TLostCard) ----------------------------------
    TRSI AddLostCard(RLostCard &AData); // fills LostID
    TRSI SetLostCardRestored(int LostID, bool Restored);
    TRSI DelLostCard(int LostID); // 3 when the row is missing
    TDataSetPtr GetLostCards(); // by LostID
    static RLostCard GetLostCardObj(const TDataSet &DataSet);

    // The column list of GetEmpDataSet(false).
    static const QString &ListColumns();

private:
    enum class TEditResult { Done, Missing, Duplicate, Failed };
    // onlyIfDeleted: taking over a deleted row for a new person (with its access string
    // when withAcs, none otherwise).
    TEditResult FullEdit(const REmployee &AData, bool onlyIfDeleted,
                         const std::optional<QDateTime> &loadedStamp = {}, bool withAcs = false);
    // Appends the time-stamp guard to an update's condition.
    void GuardStamp(QString &sql, TBinds &binds, const std::optional<QDateTime> &loadedStamp) const;
    // What an update that touched no row means: 9 when the row is there (changed since it
    // was read), -1 when it is not.
    TRSI NothingUpdated(int EmployeeID, const std::optional<QDateTime> &loadedStamp);
    bool CheckValue(const QString &column, int EmployeeID, const QString &value, const QString &funName);
    void Log(const QString &error, const QString &funName);

    TDataSystem &FSystem;
    // The group (TDataSystem::OpenBatch) in which no deleted row was found: adding many
    // persons in it does not look again. This workstation's deletions forget it.
    quint64 FNoFreeRowIn = 0;
};

TMDCard &MDCard();
void ResetMDCardForTest();
