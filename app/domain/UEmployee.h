#pragma once
// The card holders: every person of TEmployee in memory, one slot per identity (person N in
// slot N - 1, deleted people keep theirs, a gap is an empty record), the changes the card and
// personnel screens ask for with their log entries, the uniqueness checks and the photos.
// The slots stay bounded: identities far beyond the number of rows are kept after the dense
// part without gaps, and a row that cannot be placed (an identity of 0 or less or beyond 32
// bits, a repeated one) is skipped and logged once.
//
// REmpData.CardNo is always the card number as shown (the configured card-number form); the
// registry converts it to the stored form on its way to the database.
//
// Memory: a slot keeps its texts in one packed string, and persons with the same access
// string share one copy of it and of its decoded permission; photos are never loaded with
// the list.

#include "UAccess.h"
#include "UEmpRecord.h"
#include "UResult.h"
#include "UTRSI.h"

#include <QImage>
#include <QSet>
#include <QString>
#include <QStringView>

#include <array>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

class TDataSet;

// Progress of a load: records loaded so far and the size of the list being filled. It runs
// inside the loading loop and must not use the database connection.
using TOnLoadingEmp = std::function<void(int loaded, int size)>;

// The text fields of a person, for cheap reads by the list screens.
enum class TEmpText : int {
    EmployeeCode,
    EmployeeName,
    CardNo,
    PersonCode,
    Home,
    Note1,
    note2,
    note3,
    note4,
    Phone,
    Email,
    Car,
};

// What becomes of a written card that a deletion or a new card number leaves behind.
enum class TOldCard : quint8 {
    Ask, // the operator is asked "卡片是否已收回？"
    Returned, // it is back in the office: nothing to deliver, logged as returned
    NotReturned, // it goes into the register of lost cards (imports: listed in the report)
};

class TAllEmployee {
public:
    explicit TAllEmployee(TOnLoadingEmp onLoading = {}); // loads the list
    ~TAllEmployee();
    TAllEmployee(const TAllEmployee &) = delete;
    TAllEmployee &operator=(const TAllEmployee &) = delete;

    // Reloads the list, reporting progress to onLoading. A row whose access string cannot
    // be read gets an empty permission and one log entry naming it; the rest loads.
    void Refresh(TOnLoadingEmp onLoading = {});
    // Reads one person again (another workstation changed it): the slot is replaced, or the
    // person placed as a load would. False when the row cannot be read (or a load is running).
    bool RefreshPerson(int ID);

    // --- changes (each sets TimeStamp to now; the list changes only on success) ----------
    // Stores a new person (reusing a deleted row when there is one) with the defaults of a
    // new person; Data.Emp.EmployeeID receives the identity. The person is in the list at
    // once, in the reused row's slot or in a new one.
    bool AddEmployee(REmpData &Data);
    // A new person with a card number (as shown) and a permission (AccessID > 0, otherwise
    // the new person's) at once: what AddEmployee and then EditEmpCardAcs(Data, false)
    // store and log, in one statement, so that the person is stored whole or not at all.
    bool AddEmployeeWithCardAcs(REmpData &Data);
    // AData.Emp.TimeStamp is the stamp the person was read with: when another workstation
    // changed the person since, the edit is refused with a message and the person is read
    // again (the list then shows the stored version). The same holds for EditEmpCardAcs.
    bool EditEmp(const REmpData &AData);
    // Soft delete: the row and the slot are marked deleted with card "0" and empty code
    // and name; the log names the card and code the person had.
    bool DeleteEmp(const REmpData &Obj);
    // AccessID > 0: the person takes predefined permission AccessID (string and record);
    // otherwise the person's own AcsData is encoded. MCards keeps the stored card number.
    bool EditEmpCardAcs(REmpData &AData, bool MCards);
    // Gives each person the permission chosen (its AccessID, and its AcsData for -1) as
    // EditEmpCardAcs does with the stored card numbers kept, committing the changes in small
    // groups: a large batch costs one flush to disk per group instead of two per person.
    // onStored gets each person, in order, once the change is durable (ok) or has failed,
    // and returns false to stop. More than maxFailuresInARow failures in a row stop too.
    // Returns the number of people stored.
    int IssueToMany(std::vector<REmpData> &people, const REmpData &chosen, int maxFailuresInARow,
                    const std::function<bool(const REmpData &person, bool ok)> &onStored);
    // Moves every person not deleted whose choice is the predefined permission FromID to
    // the predefined permission To, then runs also (a change that belongs with the moves),
    // all in one group: stored together or not at all. Each person is changed by identity
    // and the stamp it was read with and logged as EditEmpCardAcs logs; a person another
    // workstation changed meanwhile, or a failing also, stores nothing (the error says why).
    // On success the list shows the moved persons with To.
    TStatus MoveAccessHolders(int FromID, const RAcsItem &To, const std::function<TStatus()> &also);
    // The identities of the persons not deleted whose choice is the predefined permission.
    std::vector<int> HoldersOf(int AccessID) const;
    // Sets BlackChange() on success; logged with the card number.
    bool SetBlack(REmpData &AData, bool isBlack);

    // "挂失": the person's card number goes into the register of lost cards and the person
    // is left without a card (no write can reach the lost card) until "补卡". Logged.
    bool ReportLost(REmpData &AData);
    // "补卡": the person's current card (if any, and not returned) is reported lost, then the
    // person takes NewCardNo (as typed). The caller writes the permission on the new card.
    bool ReplaceCard(REmpData &AData, const QString &NewCardNo);
    // What deletions and card-number changes do with a written card left behind.
    TOldCard OldCardAnswer() const { return FOldCard; }
    void SetOldCardAnswer(TOldCard answer) { FOldCard = answer; }

    bool BlackChange() const { return FBlackChange; }
    void SetBlackChange(bool value) { FBlackChange = value; }

    // --- photos (database column, or JPEG files with SaveType 1) -------------------------
    // Loads the person's photo into the cached photo; true when there is one.
    bool RefreshEmpPhoto(const REmpData &Emp);
    // The picture to show: the person's photo when it is wider than 10 pixels, otherwise
    // none. With LargeImage the cached photo is dropped afterwards.
    QImage ShowEmpPhotoX(const REmpData &Emp);
    // Stores the picture (JPEG, quality 80) as the person's photo; a null picture removes
    // it. False when it could not be stored.
    bool EditEmpPhotox(const REmpData &Emp, const QImage &picture);
    const QImage &EmpPhoto() const { return FEmpPhoto; }
    // The photo file of a person with SaveType 1: in the photo folder, named by the
    // FileNameType choice (see the .cpp for the exact form); empty when there is no usable
    // name (a person not stored yet).
    static QString PhotoFileName(const REmployee &Emp);

    // --- list ---------------------------------------------------------------------------
    // Identities of the persons a personnel list shows, in list order: not deleted, on the
    // blacklist exactly when ShowBlack, and with a non-empty Qury occurring (case-sensitive)
    // in code, name, card number, identity number, address or a note.
    std::vector<int> ShowInVTVX(const QString &Qury, bool ShowBlack) const;

    int Count() const { return int(FSlots.size()); } // slots, gaps and deleted ones included
    REmpData Item(int index) const; // copy of a slot
    int IndexOfID(int ID) const; // slot of the first record with that identity; -1 when none
    // A text of a slot without copying it; valid until the next change or load.
    QStringView Text(int index, TEmpText field) const;

    // Copies; an empty record (EmployeeID 0) when nothing matches.
    REmpData GeREmpDataByID(int ID) const; // deleted ones included
    REmpData GeREmpDataByCard(const QString &ID) const; // first not deleted, exact card number
    // The first person not deleted who holds the card the encoder read as this number.
    REmpData HolderOfEncoderCard(int EncoderCardNo) const;
    REmpData GeREmpDataByCode(const QString &ID) const; // first not deleted, exact code
    // Takes the first record with that identity out of the list (not out of the table).
    bool RemoveEmployeeByID(int ID);

    // Reads the current row of a personnel data set (AcsData empty but for EndDate).
    static REmpData GetDataSetObj(const TDataSet &DataSet);

    // --- checks -------------------------------------------------------------------------
    // True when another person who is not deleted holds the value; with shdlg the taken
    // value is reported. Empty values (and "0" for the card and identity numbers) are never
    // taken. A card number that is not a number cannot be used: true, reported with shdlg.
    static bool CheckCode(bool shdlg, int AEmployeeID, const QString &ACode);
    static bool CheckCard(bool shdlg, int AEmployeeID, const QString &ACard);
    static bool CheckPersonCode(bool shdlg, int AEmployeeID, const QString &ACode);
    // A card number as typed, in the form the site shows it ("0" for none: empty, "0" or a
    // value of 0 or less); an error when it is not a number or the site's card-number form
    // cannot hold it (it would come back as another number).
    static TResult<QString> TypedCardNo(const QString &ACard);
    // The right the personnel editor asks for before adding or editing a person.
    static bool HasEditPowr(bool ShowDlg);

    // Implementation records, public for the helpers in the .cpp.
    static constexpr int TextFields = 12;
    static constexpr int SearchFields = 9; // the first nine texts are searched
    struct RAcsShared {
        QString AcsString;
        RAcsData AcsData;
    };
    struct TEmpSlot {
        QString Text; // the texts in TEmpText order, each followed by a NUL
        std::shared_ptr<const RAcsShared> Acs; // shared by equal access strings
        // Wall-clock moments as Julian day * 86400000 + milliseconds of the day, so that
        // loading never converts a local time (see WallTime in the .cpp).
        static constexpr qint64 NoTime = std::numeric_limits<qint64>::min();
        qint64 Birthday = NoTime;
        qint64 RegDate = NoTime;
        qint64 LeaveDate = NoTime;
        qint64 TimeStamp = NoTime;
        qint32 index = 0;
        qint32 EmployeeID = 0;
        qint32 JobID = 0;
        qint32 DeptID = 0;
        qint32 AccessID = 0;
        std::array<quint32, TextFields> Ends {}; // end of each text in Text
        quint8 Flags = 0;
    };

    // The permission of a slot without copying: its AccessID and its shared access record
    // (nullptr for a gap or an index out of range); valid until the next change or load.
    int AccessIDAt(int index) const;
    const RAcsShared *AcsAt(int index) const;
    bool EmpEnableAt(int index) const;
    bool SexAt(int index) const; // true: female

private:
    static void NewPersonDefaults(REmployee &e);
    // The access string of e's permission (AccessID > 0) or of its own AcsData; false when
    // the predefined permission's string cannot be read.
    static bool EncodeAcs(REmployee &e);
    void Load();
    int FindSlot(int ID) const;
    void Store(int slot, const REmployee &emp);
    void Overwrite(const REmployee &emp);
    // Puts a slot where a load would: its own (a gap or the next identity) or in order after
    // the dense part; replaces the person's slot when there is one.
    void Place(int ID, TEmpSlot slot);
    // The person's slot, made for a new row when there is none yet.
    void OverwriteOrPlace(const REmployee &emp);
    bool StorePhoto(const REmployee &emp, const QByteArray &jpeg);
    // Photo files (SaveType 1) belong to a person, not to a row or a number: they move when
    // the name-giving value changes, go when the person is deleted, and a file found under a
    // new person's name is a former holder's and goes. Names (FileNameType 2) may repeat: a
    // file another person not deleted could own is left alone.
    void FollowPhotoFile(const REmployee *before, const REmployee &after);
    bool PhotoNameShared(const REmployee &Emp) const;
    // The person as stored before a change, for FollowPhotoFile; nothing with SaveType 0.
    std::optional<REmployee> StoredPerson(int ID) const;
    // Shows the card-in-use message, naming the holder, when the database refused the
    // card number of e (code 5).
    static void RefuseTakenCard(TRSI code, const REmployee &e);
    // The card-in-use message naming who else holds the card, as the database says.
    static QString TakenCardText(int AEmployeeID, const QString &ACard);

    // Slots [0, FDenseEnd): person N in slot N - 1 (unless records were taken out), gaps as
    // empty records; from FDenseEnd on: persons with higher identities, ascending, no gaps.
    std::vector<TEmpSlot> FSlots;
    int FDenseEnd = 0;
    QSet<qint64> FReportedRows; // rows without a place, logged once
    // The permission of the last slot stored: people added or changed one after another
    // mostly have the same and share one copy, as after a load.
    std::shared_ptr<const RAcsShared> FLastAcs;
    QImage FEmpPhoto;
    TOnLoadingEmp FOnLoadingEmp;
    bool FBlackChange = false;
    bool FLoading = false;
    bool FQuietRefusals = false; // IssueToMany reports each person itself
    TOldCard FOldCard = TOldCard::Ask;
    // A change that takes the person's written card away (deletion, or NewCardNo): what to
    // do with the card, asked or answered before anything is stored (none: nothing is
    // left behind) ...
    std::optional<TOldCard> OldCardFate(const REmployee &before, const QString &NewCardNo) const;
    // ... registered before the change is stored (the LostID, 0 for none; -1: the register
    // refused, so the change must not go ahead) ...
    int RegisterOldCard(const REmployee &before, std::optional<TOldCard> fate, bool deleted);
    // ... and settled after it: the entry goes again when the change failed; a card that
    // came back is logged.
    void SettleOldCard(const REmployee &before, std::optional<TOldCard> fate, int lostID, bool changed);
    // A refused stale edit: reads the person again and tells the operator.
    void RefuseStale(int ID);
};

// "该卡已经被使用了!" followed by the holder's name and staff number (without them when
// the holder is not known).
QString CardTakenText(const QString &HolderName, const QString &HolderCode);

TAllEmployee &AllEmployee();
// Makes the registry anew with a progress handler for its load (start-up).
TAllEmployee &CreateAllEmployee(TOnLoadingEmp onLoading);
// Frees the registry (shut-down; tests start afresh with it).
void FreeAllEmployee();
// The registry when it has been loaded; nullptr otherwise.
TAllEmployee *LoadedAllEmployee();
