/*
 * Keeps every person of the TEmployee table in memory as a compact slot: the twelve texts are
 * packed into one string with a NUL after each, the dates are wall-clock milliseconds, and all
 * persons with the same permission text share one decoded permission. Load rebuilds the list.
 * Slots for identities up to a limit sit at index identity − 1, with gaps left empty, and higher
 * identities follow in ascending order; FindSlot, Place and RemoveEmployeeByID keep to this
 * layout. Each change is stored through the data module first, with the card number in its stored
 * form. Only then is the list updated, the change logged and any photo file renamed or removed. A
 * card left behind by a change is registered as lost before the store and taken off that register
 * again if the store fails.
 */
#include "UEmployee.h"

#include "UAllAccess.h"
#include "UAllCardWrite.h"
#include "UAllConfig.h"
#include "UAllLanguage.h"
#include "UAllLog.h"
#include "UAllLostCard.h"
#include "UAllUser.h"
#include "UClock.h"
#include "UDataConn.h"
#include "UDataSet.h"
#include "UMDDataCard.h"
#include "ULiveChanges.h"
#include "UMessages.h"
#include "UProgramDir.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <sys/stat.h>

namespace {

using TEmpSlot = TAllEmployee::TEmpSlot;
using RAcsShared = TAllEmployee::RAcsShared;

// The access group NewPersonDefaults gives a person being added; AddEmployeeWithCardAcs keeps it
// only when the caller chose none.
constexpr int NewPersonAccessID = 1;
// How far ahead of now NewPersonDefaults sets a new person's permission end date
// (PermissionMonths) and leave date (LeaveMonths).
constexpr int PermissionMonths = 120;
constexpr int LeaveMonths = 240;
constexpr int ShownPhotoMinWidth = 10; // narrower photos are not shown
constexpr int PhotoQuality = 80;
// The longest photo file name in UTF-8 bytes, ".jpg" included; PhotoFileName falls back to '#' and
// the identity beyond it.
constexpr qsizetype MaxFileNameBytes = 255;
// The list keeps a slot per identity up to the larger of these (gaps included); persons with
// higher identities follow without gaps.
constexpr qint64 MinDenseSlots = 4096;
// For example, 1000 rows give a limit of max(4096, 2000) = 4096 slots, while 10000 rows give
// 20000.
constexpr qint64 DenseFactor = 2; // times the rows of the table

// Bits of TEmpSlot::Flags. ReadSlot and Store set them, and Expand turns them back into the
// record's booleans.
enum : quint8 {
    FlagEnable = 1,
    FlagSex = 2,
    FlagBlack = 4,
    FlagDeleted = 8,
    FlagLeave = 16,
};

// Holds the single list. AllEmployee creates it on first use, CreateAllEmployee replaces it and
// FreeAllEmployee destroys it; being function-local, it exists before the first call needs it.
std::unique_ptr<TAllEmployee> &Instance()
{
    static std::unique_ptr<TAllEmployee> instance;
    return instance;
}

// Passes the key to LangStr as Latin-1 and the default text as UTF-8, since the defaults in this
// file are written in Chinese.
QString Lang(const char *key, const char *def)
{
    return LangStr(QString::fromLatin1(key), QString::fromUtf8(def));
}

// --- wall-clock moments ---------------------------------------------------------------------

constexpr qint64 MsPerDay = 86400000;
// Marks a missing or invalid moment in a slot; FromWallTime turns it back into a null QDateTime.
constexpr qint64 NoTime = TEmpSlot::NoTime;

// Milliseconds since the start of Julian day 0 on the wall clock, with no time zone involved. For
// example, 00:00:00.000 on Julian day 2451545 is 2451545 × 86400000.
qint64 WallTime(QDate date, QTime time)
{
    if (!date.isValid() || !time.isValid())
        return NoTime;
    return date.toJulianDay() * MsPerDay + time.msecsSinceStartOfDay();
}

qint64 WallTime(const QDateTime &moment)
{
    return moment.isValid() ? WallTime(moment.date(), moment.time()) : NoTime;
}

// Floor division keeps the time of day within 0..86399999 for moments before Julian day 0: t = −1
// gives day (−1 − 86400000 + 1) / 86400000 = −1 and the time 86399999 ms, that is 23:59:59.999.
// The result is in local time.
QDateTime FromWallTime(qint64 t)
{
    if (t == NoTime)
        return {};
    const qint64 day = t >= 0 ? t / MsPerDay : (t - MsPerDay + 1) / MsPerDay;
    return QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(int(t - day * MsPerDay)),
                     Qt::LocalTime);
}

// The value of count decimal digits starting at from, or −1 when any of them is not a digit; the
// caller checks that the range lies inside s. For example, "0915" gives 915.
int Digits(QStringView s, qsizetype from, qsizetype count)
{
    int v = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        v = v * 10 + (c - u'0');
    }
    return v;
}

// A stored date-time as the same wall-clock moment DateTimeFromVariant gives, reading the
// engines' usual text "yyyy-MM-dd HH:mm:ss[.zzz]" directly.
qint64 WallTime(const QVariant &value)
{
    // A null value is no moment.
    if (value.isNull())
        return NoTime;
    // Only two text shapes are read here: 19 characters, or 23 with '.' at index 19 whose last
    // three digits are the milliseconds. The date and time may be separated by a space or a 'T'. A
    // non-digit makes Digits return −1, the date or time is then invalid, and the value falls
    // through to the general path.
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        const QStringView s(text);
        const bool plain = s.size() == 19 || (s.size() == 23 && s[19] == u'.');
        if (plain && s[4] == u'-' && s[7] == u'-' && (s[10] == u' ' || s[10] == u'T') && s[13] == u':'
            && s[16] == u':') {
            const QDate date(Digits(s, 0, 4), Digits(s, 5, 2), Digits(s, 8, 2));
            const int ms = s.size() == 23 ? Digits(s, 20, 3) : 0;
            const QTime time(Digits(s, 11, 2), Digits(s, 14, 2), Digits(s, 17, 2), ms);
            if (date.isValid() && time.isValid() && ms >= 0)
                return WallTime(date, time);
        }
    }
    // Every other type or text shape goes through DateTimeFromVariant, and its date and time are
    // then taken as wall-clock values.
    return WallTime(DateTimeFromVariant(value));
}

// --- packed texts --------------------------------------------------------------------------

QStringView Field(const TEmpSlot &s, int i)
{
    // A slot that was never packed (a gap, or a new empty slot) has no text, so every field of it
    // is empty.
    if (s.Text.isEmpty())
        return {};
    // Ends[i] is the index of the NUL after text i, so a text starts one past the previous NUL.
    // For example, "A" and "BC" pack as "A\0BC\0" with Ends {1, 4}, and field 1 starts at 2 with a
    // length of 4 − 2 = 2.
    const quint32 start = i == 0 ? 0 : s.Ends[std::size_t(i - 1)] + 1;
    return QStringView(s.Text).mid(start, s.Ends[std::size_t(i)] - start);
}

// Reserves the exact length, each text plus its NUL. Each end is recorded before its NUL is
// appended, so Ends[i] points at that NUL.
void PackTexts(TEmpSlot &s, const std::array<QStringView, TAllEmployee::TextFields> &texts)
{
    qsizetype total = 0;
    for (const QStringView t : texts)
        total += t.size() + 1;
    QString packed;
    packed.reserve(total);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        packed += texts[i];
        s.Ends[i] = quint32(packed.size());
        packed += QChar(u'\0');
    }
    s.Text = std::move(packed);
}

// The order here must match the column order in TEmpColumns, the pointers in Expand and the
// TEmpText positions. The views refer to e's strings, so e must outlive their use.
std::array<QStringView, TAllEmployee::TextFields> TextsOf(const REmployee &e)
{
    return {e.EmployeeCode, e.EmployeeName, e.CardNo, e.PersonCode, e.Home,  e.Note1,
            e.note2,        e.note3,        e.note4,  e.Phone,      e.Email, e.Car};
}

// Rebuilds a full record from a slot. A slot without a shared permission leaves AcsString and
// AcsData at their defaults.
REmpData Expand(const TEmpSlot &s)
{
    REmpData d;
    REmployee &e = d.Emp;
    e.index = s.index;
    e.EmployeeID = s.EmployeeID;
    QString *texts[] = {&e.EmployeeCode, &e.EmployeeName, &e.CardNo, &e.PersonCode, &e.Home,  &e.Note1,
                        &e.note2,        &e.note3,        &e.note4,  &e.Phone,      &e.Email, &e.Car};
    for (int i = 0; i < TAllEmployee::TextFields; ++i)
        *texts[i] = Field(s, i).toString();
    e.EmpEnable = s.Flags & FlagEnable;
    e.Sex = s.Flags & FlagSex;
    e.isBlackCard = s.Flags & FlagBlack;
    e.Deleted = s.Flags & FlagDeleted;
    e.Leave = s.Flags & FlagLeave;
    e.Birthday = FromWallTime(s.Birthday);
    e.RegDate = FromWallTime(s.RegDate);
    e.LeaveDate = FromWallTime(s.LeaveDate);
    e.TimeStamp = FromWallTime(s.TimeStamp);
    e.JobID = s.JobID;
    e.DeptID = s.DeptID;
    e.AccessID = s.AccessID;
    if (s.Acs) {
        e.AcsString = s.Acs->AcsString;
        e.AcsData = s.Acs->AcsData;
    }
    return d;
}

// --- reading rows --------------------------------------------------------------------------

struct TEmpColumns {
    // Looks up each column's index once per data set, so that rows are read by index; the texts
    // are listed in packing order.
    explicit TEmpColumns(const TDataSet &ds)
    {
        const auto f = [&ds](const char *name) { return ds.FieldIndex(QString::fromLatin1(name)); };
        id = f("EmployeeID");
        texts = {f("EmployeeCode"), f("EmployeeName"), f("CardNo"), f("PersonCode"), f("Home"),  f("Note1"),
                 f("Note2"),        f("Note3"),        f("Note4"),  f("Phone"),      f("Email"), f("Car")};
        enable = f("EmpEnable");
        sex = f("Sex");
        birthday = f("Birthday");
        job = f("JobID");
        dept = f("DeptID");
        reg = f("RegDate");
        end = f("EndDate");
        access = f("ACCESSID");
        black = f("isBlackCard");
        deleted = f("Deleted");
        leave = f("Leave");
        leaveDate = f("LeaveDate");
        timeStamp = f("TimeStamp");
        acs = f("AcsString");
    }

    int id, enable, sex, birthday, job, dept, reg, end, access, black, deleted, leave, leaveDate, timeStamp,
        acs;
    std::array<int, TAllEmployee::TextFields> texts;
};

// The position of the card number among the packed texts.
constexpr int CardField = int(TEmpText::CardNo);

// The stored card number as shown; a stored text that is not a number is shown as it is.
QString ShownCard(const QString &stored)
{
    // Converts the stored card number to the shown form set in the configuration.
    const TResult<QString> shown = Config().MastInputCard(stored);
    return shown ? shown.value() : stored;
}

// Reads one row into a slot. The card number is converted to its shown form before packing. The
// raw permission text comes back in acs rather than being decoded, so that Load can decode each
// distinct text once; the slot's Acs stays empty for the caller to fill.
TEmpSlot ReadSlot(const TDataSet &ds, const TEmpColumns &c, QString &acs)
{
    TEmpSlot s;
    s.EmployeeID = ds.Int(c.id);
    s.index = s.EmployeeID - 1;
    std::array<QString, TAllEmployee::TextFields> texts;
    for (int i = 0; i < TAllEmployee::TextFields; ++i)
        texts[std::size_t(i)] = ds.String(c.texts[std::size_t(i)]);
    texts[CardField] = ShownCard(texts[CardField]);
    std::array<QStringView, TAllEmployee::TextFields> views;
    for (std::size_t i = 0; i < views.size(); ++i)
        views[i] = texts[i];
    PackTexts(s, views);
    s.Flags = (ds.Bool(c.enable) ? FlagEnable : 0) | (ds.Bool(c.sex) ? FlagSex : 0)
        | (ds.Bool(c.black) ? FlagBlack : 0) | (ds.Bool(c.deleted) ? FlagDeleted : 0)
        | (ds.Bool(c.leave) ? FlagLeave : 0);
    s.Birthday = WallTime(ds.Value(c.birthday));
    s.RegDate = WallTime(ds.Value(c.reg));
    s.LeaveDate = WallTime(ds.Value(c.leaveDate));
    s.TimeStamp = WallTime(ds.Value(c.timeStamp));
    s.JobID = ds.Int(c.job);
    s.DeptID = ds.Int(c.dept);
    s.AccessID = ds.Int(c.access);
    acs = ds.String(c.acs);
    return s;
}

// --- cards and photos ----------------------------------------------------------------------

// The person as the data module stores it: the card number in its stored form.
TResult<REmpData> ForStorage(const REmployee &e)
{
    // When the configuration cannot turn the shown number into its stored form, its error is
    // returned, and the callers then report RSI_M_Other without calling the data module.
    const TResult<QString> stored = Config().SaveInputCard(e.CardNo);
    if (!stored)
        return RError {stored.error()};
    REmpData d;
    d.Emp = e;
    d.Emp.CardNo = stored.value();
    return d;
}

// The text logged for a person: the card number, then the staff code.
QString PersonText(const REmployee &e)
{
    return e.CardNo + QLatin1Char(' ') + e.EmployeeCode;
}

// Empty for a null picture or a failed encoding. Pictures with an alpha channel are converted to
// RGB32 first, because JPEG stores no alpha.
QByteArray JpegBytes(const QImage &picture)
{
    if (picture.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(PhotoQuality);
    if (!writer.write(picture.hasAlphaChannel() ? picture.convertToFormat(QImage::Format_RGB32) : picture))
        return {};
    return bytes;
}

// The reader is forced to JPEG instead of guessing the format from the bytes, so only JPEG data
// yields an image.
QImage JpegImage(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    reader.setDecideFormatFromContent(false);
    return reader.read(); // null when the bytes are not a JPEG
}

// Creates a folder and the missing folders above it, each owner-only (0700).
bool MakeOwnerOnlyPath(const QString &path)
{
    // A folder that already exists is accepted without touching its permissions.
    const QFileInfo info(path);
    if (info.isDir())
        return true;
    const QString parent = info.absolutePath();
    // Recurses up to the root, where the parent path equals the path itself. EEXIST accepts a
    // folder that appeared between the check and mkdir.
    if (parent != info.absoluteFilePath() && !MakeOwnerOnlyPath(parent))
        return false;
    return ::mkdir(QFile::encodeName(info.absoluteFilePath()).constData(), 0700) == 0 || errno == EEXIST;
}

// The folder of photo files: FileDir, relative to the data folder unless absolute; the
// data folder's Photo when none is configured.
QString PhotoDir()
{
    // For example, a configured "Pics" becomes the cleaned path DataDir()/Pics, while an absolute
    // configured path is kept as it is.
    const QString configured = Config().EmpPhotoDir().FileDir;
    if (configured.trimmed().isEmpty())
        return DataDir() + QStringLiteral("Photo");
    return QDir::cleanPath(QDir(DataDir()).absoluteFilePath(configured));
}

// A value as one file-name component: '%', '/', '\\' and control characters, and a leading
// '.' or '#', become %XX of their UTF-8 bytes, so every value gives its own name and no
// value leaves the folder. Empty when the result would be too long for a file name.
QString FileNamePart(const QString &value)
{
    // For example, ".x" becomes "%2Ex" and "a/b" becomes "a%2Fb". Because '%' is escaped as well,
    // two different values never give the same name. Bytes of non-ASCII characters are never
    // escaped.
    QString part;
    const QByteArray utf8 = value.toUtf8();
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const uchar c = uchar(utf8.at(i));
        const bool escape = c < 0x20 || c == 0x7F || c == '%' || c == '/' || c == '\\'
            || (i == 0 && (c == '.' || c == '#'));
        if (escape)
            part += QStringLiteral("%%1").arg(uint(c), 2, 16, QLatin1Char('0')).toUpper();
        else if (c < 0x80)
            part += QLatin1Char(char(c));
        else {
            // Copy the whole UTF-8 sequence of a character as it is.
            qsizetype j = i + 1;
            // Takes the lead byte together with the continuation bytes (10xxxxxx) after it. i is
            // then set to the last of them, so the loop's ++i moves on to the next character.
            while (j < utf8.size() && (uchar(utf8.at(j)) & 0xC0) == 0x80)
                ++j;
            part += QString::fromUtf8(utf8.constData() + i, j - i);
            i = j - 1;
        }
    }
    return part;
}

QString PhotoKey(const REmployee &e)
{
    // Type 1 uses the staff code, 2 the name, 3 the card number and 4 the person code; any other
    // type uses the identity. A card or person code of "0" counts as none, which sends
    // PhotoFileName to the '#' fallback.
    switch (Config().EmpPhotoDir().FileNameType) {
    case 1:
        return e.EmployeeCode;
    case 2:
        return e.EmployeeName;
    case 3:
        return e.CardNo == QLatin1String("0") ? QString() : e.CardNo;
    case 4:
        return e.PersonCode == QLatin1String("0") ? QString() : e.PersonCode;
    default:
        return e.EmployeeID > 0 ? QString::number(e.EmployeeID) : QString();
    }
}

} // namespace

// --- loading -------------------------------------------------------------------------------

TAllEmployee::TAllEmployee(TOnLoadingEmp onLoading)
    : FOnLoadingEmp(std::move(onLoading))
{
    // Whatever Load did, a freshly built list starts with no blacklist change reported.
    Load();
    FBlackChange = false;
}

TAllEmployee::~TAllEmployee() = default;

// Replaces the progress callback and rebuilds the whole list.
void TAllEmployee::Refresh(TOnLoadingEmp onLoading)
{
    FOnLoadingEmp = std::move(onLoading);
    Load();
}

// Reloads one person from the table into the list. It refuses during Load, while the list is being
// rebuilt, and for identities ≤ 0, and returns false only when no data set could be opened. Unlike
// Load, it gives the person an unpooled permission. A permission text that cannot be decoded is
// logged, and the person then carries an empty AcsString.
bool TAllEmployee::RefreshPerson(int ID)
{
    if (FLoading || ID <= 0)
        return false;
    TDataSetPtr ds = MDCard().GetEmpDataSetOf(ID);
    if (!ds)
        return false;
    if (!ds->Next()) {
        ds->Close();
        return true; // rows are never removed; nothing to show
    }
    const TEmpColumns columns(*ds);
    QString acs;
    TEmpSlot slot = ReadSlot(*ds, columns, acs);
    ds->Close();
    auto shared = std::make_shared<RAcsShared>();
    const TStatus decoded = DecCode(shared->AcsData, acs);
    if (decoded)
        shared->AcsString = acs;
    else
        AllLog().AddLog(Lang("AcsStringError", "权限数据错误"),
                        QStringLiteral("TEmployee EmployeeID=%1: %2").arg(ID).arg(decoded.error()), false);
    slot.Acs = std::move(shared);
    Place(ID, std::move(slot));
    return true;
}

// Has four cases. An existing slot is replaced, and a gap in the dense part is filled. An identity
// just past the dense part extends it, but only while there is no tail. Anything else goes into
// the sorted tail. For example, with FDenseEnd = 5 and 5 slots, identity 6 is appended and
// FDenseEnd becomes 6; with a tail present, 6 is inserted into the tail instead. Callers pass ID >
// 0.
void TAllEmployee::Place(int ID, TEmpSlot slot)
{
    const int at = FindSlot(ID);
    if (at >= 0) {
        FSlots[std::size_t(at)] = std::move(slot);
    } else if (ID <= FDenseEnd && FSlots[std::size_t(ID - 1)].EmployeeID == 0) {
        FSlots[std::size_t(ID - 1)] = std::move(slot); // a gap
    } else if (ID == FDenseEnd + 1 && FDenseEnd == Count()) {
        FSlots.push_back(std::move(slot)); // the next identity: the dense part grows
        ++FDenseEnd;
    } else {
        const auto tail = FSlots.begin() + FDenseEnd;
        const auto pos = std::lower_bound(tail, FSlots.end(), ID,
                                          [](const TEmpSlot &s, int id) { return s.EmployeeID < id; });
        FSlots.insert(pos, std::move(slot));
    }
}

// A person new to this workstation, for example one just added, first gets an empty slot so that
// Overwrite has somewhere to write. No slot is made during Load or for identities ≤ 0.
void TAllEmployee::OverwriteOrPlace(const REmployee &e)
{
    if (FindSlot(e.EmployeeID) < 0 && !FLoading && e.EmployeeID > 0) {
        TEmpSlot slot;
        slot.EmployeeID = e.EmployeeID;
        Place(e.EmployeeID, std::move(slot));
    }
    Overwrite(e);
}

// The list is made to show the stored version of the person. The message is skipped while
// IssueToMany is running, since it reports outcomes through its callback.
void TAllEmployee::RefuseStale(int ID)
{
    RefreshPerson(ID);
    if (!FQuietRefusals)
        Messages().Error(RecordChangedText());
}

// Rebuilds the list from the table. TDone clears FLoading on every way out, the early returns
// included, and swapping with an empty vector frees the old memory instead of only emptying it.
void TAllEmployee::Load()
{
    FLoading = true;
    struct TDone {
        bool &flag;
        ~TDone() { flag = false; }
    } done {FLoading};
    std::vector<TEmpSlot>().swap(FSlots);
    FDenseEnd = 0;
    // The number of rows and the highest identity, which size the dense part of the list and
    // the progress; read before the rows, as the connection runs one statement at a time.
    qint64 rows = 0;
    qint64 highest = 0;
    // When the query fails, both values stay 0: the dense limit is then 4096 and no slots are
    // reserved.
    if (auto q = DataSystem().Run(QStringLiteral("select count(*), max(EmployeeID) from TEmployee"))) {
        if (q.value().next()) {
            rows = q.value().value(0).toLongLong();
            highest = q.value().value(1).toLongLong();
        }
        q.value().finish();
    }
    // Identities up to the limit sit in the slot of their identity (gaps included); higher
    // ones follow in ascending order without gaps. The limit keeps the list within a small
    // multiple of the rows, whatever identities the table holds.
    const qint64 denseLimit = std::min<qint64>(std::numeric_limits<int>::max(),
                                               std::max<qint64>(MinDenseSlots, DenseFactor * rows));
    // The slots the list is expected to need, used for the reservation and as the progress total.
    // For example, 100 rows with a highest identity of 150 give 150, while 100 rows with a highest
    // identity of 1000000 (above the 4096 limit) give 100.
    const int expected = int(std::clamp<qint64>(highest <= denseLimit ? highest : rows, 0, denseLimit));
    TDataSetPtr ds = MDCard().GetEmpDataSet(false); // never the photos
    if (!ds)
        return;
    const TEmpColumns columns(*ds);
    struct TPooled {
        std::shared_ptr<const RAcsShared> acs;
        QString error;
    };
    // One decoded permission per distinct permission text, shared by every person who carries that
    // text. The decoding error is kept with it, so that each person with an unreadable text is
    // logged.
    QHash<QString, TPooled> pool;
    QStringList unreadable;
    QList<qint64> unplaced;
    // A failed reservation only means the vector grows as rows arrive.
    try {
        FSlots.reserve(std::size_t(expected));
    } catch (const std::bad_alloc &) {
        // Grows as the rows come instead.
    }
    int loaded = 0;
    qint64 lastID = 0;
    // Once set, every later row goes to the tail, even one whose identity is under the limit.
    bool tail = false; // a person beyond the dense part has been placed
    while (ds->Next()) {
        const qint64 rawID = ds->Value(columns.id).toLongLong();
        lastID = rawID;
        // Identities outside 1..INT_MAX cannot be placed and are reported as unplaced rows.
        const bool inRange = rawID > 0 && rawID <= std::numeric_limits<int>::max();
        const int id = inRange ? int(rawID) : 0;
        const bool dense = inRange && !tail && id <= denseLimit;
        // Rows come by ascending identity: a repeated or out-of-order one has no place.
        const bool placeable = inRange
            && (dense ? std::size_t(id) > FSlots.size() || FSlots[std::size_t(id - 1)].EmployeeID == 0
                      : FSlots.empty() || FSlots.back().EmployeeID < id);
        bool placed = false;
        if (placeable) {
            try {
                QString acs;
                TEmpSlot slot = ReadSlot(*ds, columns, acs);
                auto it = pool.find(acs);
                if (it == pool.end()) {
                    auto shared = std::make_shared<RAcsShared>();
                    const TStatus decoded = DecCode(shared->AcsData, acs);
                    if (decoded)
                        shared->AcsString = acs;
                    it = pool.insert(acs, {std::move(shared), decoded ? QString() : decoded.error()});
                }
                slot.Acs = it->acs;
                if (dense) {
                    // Resizing fills any skipped identities with empty slots (EmployeeID 0), which
                    // become the gaps.
                    if (std::size_t(id) > FSlots.size())
                        FSlots.resize(std::size_t(id));
                    FSlots[std::size_t(id - 1)] = std::move(slot);
                } else {
                    // The dense part ends where the first tail row goes. For example, dense rows
                    // 1, 2 and 5 followed by identity 5000 (limit 4096) give FDenseEnd = 5, and
                    // 5000 goes to slot index 5.
                    if (!tail)
                        FDenseEnd = int(FSlots.size());
                    FSlots.push_back(std::move(slot));
                    tail = true;
                }
                placed = true;
                if (!it->error.isEmpty())
                    unreadable << QStringLiteral("TEmployee EmployeeID=%1: %2").arg(id).arg(it->error);
            } catch (const std::bad_alloc &) {
                // Running out of memory for a row sends it to the unplaced list instead of ending
                // the load.
                placed = false;
            }
        }
        if (!placed) {
            unplaced << rawID;
            continue;
        }
        ++loaded;
        // The total passed is never below the slots already filled, so the progress cannot exceed
        // its total.
        if (FOnLoadingEmp)
            FOnLoadingEmp(loaded, std::max(expected, Count()));
    }
    // Without a tail the whole list is dense.
    if (!tail)
        FDenseEnd = Count();
    const QString error = ds->Error();
    ds->Close();
    // The last identity read is appended to the error message, showing where reading stopped.
    if (!error.isEmpty())
        Messages().Error(error + QString::number(lastID));
    // One entry per person whose permission could not be read: that person loads with none.
    for (const QString &row : unreadable)
        AllLog().AddLog(Lang("AcsStringError", "权限数据错误"), row, false);
    // One entry per row that has no place in the list, the first time it is met.
    for (const qint64 rawID : unplaced) {
        // FReportedRows outlives each load, so a Refresh does not log the same row again.
        if (FReportedRows.contains(rawID))
            continue;
        FReportedRows.insert(rawID);
        AllLog().AddLog(Lang("EmpRowSkipped", "人员记录无法加载"),
                        QStringLiteral("TEmployee EmployeeID=%1").arg(rawID), false);
    }
}

// Turns the current row of any person data set into a record without decoding the permission:
// AcsString is the raw text, and of AcsData only EndDate is filled, from the EndDate column.
REmpData TAllEmployee::GetDataSetObj(const TDataSet &DataSet)
{
    const TEmpColumns columns(DataSet);
    QString acs;
    TEmpSlot slot = ReadSlot(DataSet, columns, acs);
    auto shared = std::make_shared<RAcsShared>();
    shared->AcsString = acs;
    shared->AcsData.EndDate = DataSet.DateTime(columns.end);
    slot.Acs = std::move(shared);
    return Expand(slot);
}

// --- list ----------------------------------------------------------------------------------

int TAllEmployee::FindSlot(int ID) const
{
    // Returns the slot index of an identity, or −1 when the identity is ≤ 0 or not in the list.
    if (ID <= 0)
        return -1;
    // In the dense part a person sits in slot ID - 1 unless records were taken out of the list.
    if (ID <= FDenseEnd && FSlots[std::size_t(ID - 1)].EmployeeID == ID)
        return ID - 1;
    // Beyond it identities ascend.
    const auto tail = FSlots.begin() + FDenseEnd;
    const auto hit = std::lower_bound(tail, FSlots.end(), ID,
                                      [](const TEmpSlot &s, int id) { return s.EmployeeID < id; });
    if (hit != FSlots.end() && hit->EmployeeID == ID)
        return int(hit - FSlots.begin());
    // RemoveEmployeeByID shifts the dense slots that follow a removed one, so a dense identity may
    // no longer sit at index ID − 1; the dense part is then searched one slot at a time.
    for (int i = 0; i < FDenseEnd; ++i)
        if (FSlots[std::size_t(i)].EmployeeID == ID)
            return i;
    return -1;
}

// The slot index is the index used by Item, Text and the other accessors.
int TAllEmployee::IndexOfID(int ID) const
{
    return FindSlot(ID);
}

// Writes every field of the record into the slot. The permission keeps its shared object when it
// is unchanged. Otherwise FLastAcs is reused if it holds the same permission, so that a run of
// people given one permission shares a single object; failing that, a new one is made.
void TAllEmployee::Store(int slot, const REmployee &e)
{
    TEmpSlot &s = FSlots[std::size_t(slot)];
    PackTexts(s, TextsOf(e));
    s.index = e.index;
    s.EmployeeID = e.EmployeeID;
    s.Flags = (e.EmpEnable ? FlagEnable : 0) | (e.Sex ? FlagSex : 0) | (e.isBlackCard ? FlagBlack : 0)
        | (e.Deleted ? FlagDeleted : 0) | (e.Leave ? FlagLeave : 0);
    s.Birthday = WallTime(e.Birthday);
    s.RegDate = WallTime(e.RegDate);
    s.LeaveDate = WallTime(e.LeaveDate);
    s.TimeStamp = WallTime(e.TimeStamp);
    s.JobID = e.JobID;
    s.DeptID = e.DeptID;
    s.AccessID = e.AccessID;
    const auto same = [&e](const std::shared_ptr<const RAcsShared> &acs) {
        return acs && acs->AcsString == e.AcsString && acs->AcsData == e.AcsData;
    };
    if (!same(s.Acs)) {
        if (!same(FLastAcs))
            FLastAcs = std::make_shared<const RAcsShared>(RAcsShared {e.AcsString, e.AcsData});
        s.Acs = FLastAcs;
    }
}

// Only people already in the list are updated; anyone else is left for the next load.
void TAllEmployee::Overwrite(const REmployee &e)
{
    const int slot = FindSlot(e.EmployeeID);
    if (slot >= 0)
        Store(slot, e);
}

// An index out of range, such as −1 from FindSlot, gives an empty record.
REmpData TAllEmployee::Item(int index) const
{
    if (index < 0 || index >= Count())
        return {};
    return Expand(FSlots[std::size_t(index)]);
}

// The view points into the slot's packed string and is valid only until that slot changes or the
// list is rebuilt.
QStringView TAllEmployee::Text(int index, TEmpText field) const
{
    if (index < 0 || index >= Count())
        return {};
    return Field(FSlots[std::size_t(index)], int(field));
}

int TAllEmployee::AccessIDAt(int index) const
{
    return index >= 0 && index < Count() ? FSlots[std::size_t(index)].AccessID : 0;
}

const TAllEmployee::RAcsShared *TAllEmployee::AcsAt(int index) const
{
    return index >= 0 && index < Count() ? FSlots[std::size_t(index)].Acs.get() : nullptr;
}

bool TAllEmployee::EmpEnableAt(int index) const
{
    return index >= 0 && index < Count() && (FSlots[std::size_t(index)].Flags & FlagEnable);
}

bool TAllEmployee::SexAt(int index) const
{
    return index >= 0 && index < Count() && (FSlots[std::size_t(index)].Flags & FlagSex);
}

// Returns identities, not slot indexes, of people who are neither gaps nor deleted and whose
// blacklist flag equals ShowBlack. An empty query matches everyone.
std::vector<int> TAllEmployee::ShowInVTVX(const QString &Qury, bool ShowBlack) const
{
    std::vector<int> rows;
    // Texts are separated by NULs, so a query without one matches inside a single text.
    const bool perField = Qury.contains(QChar(u'\0'));
    for (const TEmpSlot &s : FSlots) {
        if (s.EmployeeID == 0 || (s.Flags & FlagDeleted))
            continue; // gaps and deleted people are not listed
        if (bool(s.Flags & FlagBlack) != ShowBlack)
            continue;
        if (!Qury.isEmpty()) {
            bool found = false;
            if (!perField) {
                // A query without a NUL is matched against the first SearchFields texts in one
                // pass. The NULs between the texts stop a match from spanning two fields.
                found = QStringView(s.Text).left(s.Ends[SearchFields - 1]).contains(Qury);
            } else {
                for (int i = 0; i < SearchFields && !found; ++i)
                    found = Field(s, i).contains(Qury);
            }
            if (!found)
                continue;
        }
        rows.push_back(s.EmployeeID);
    }
    return rows;
}

REmpData TAllEmployee::GeREmpDataByID(int ID) const
{
    return Item(FindSlot(ID));
}

// Scans the whole list and returns the first non-deleted person whose shown card text equals ID
// exactly, or an empty record.
REmpData TAllEmployee::GeREmpDataByCard(const QString &ID) const
{
    for (const TEmpSlot &s : FSlots)
        if (s.EmployeeID != 0 && !(s.Flags & FlagDeleted) && Field(s, int(TEmpText::CardNo)) == ID)
            return Expand(s);
    return {};
}

// Finds the holder of a number read from the encoder. The number is turned into its shown text and
// back, and a result of 0 means no card.
REmpData TAllEmployee::HolderOfEncoderCard(int EncoderCardNo) const
{
    const TConfig &config = Config();
    if (!config.EncoderCardFromShown(config.ShownCardFromEncoder(EncoderCardNo)).value_or(0))
        return {}; // number 0 is no card: "0" means none
    // Formats 0, 2 and 3 show each number one way: the shown text is found as it is.
    if (REmpData exact = GeREmpDataByCard(config.ShownCardFromEncoder(EncoderCardNo)); exact.Emp.EmployeeID != 0)
        return exact;
    // For other formats a number may be shown in more than one way, so the whole list is also
    // checked with EncoderCardMatches.
    const int format = config.ReaderDataFormat();
    if (format == 0 || format == 2 || format == 3)
        return {};
    // Numbers longer than the encoder's 24 bits, or texts kept as typed.
    for (const TEmpSlot &s : FSlots)
        if (s.EmployeeID != 0 && !(s.Flags & FlagDeleted)
            && config.EncoderCardMatches(EncoderCardNo, Field(s, int(TEmpText::CardNo))))
            return Expand(s);
    return {};
}

// Scans the whole list for the first non-deleted person whose staff code equals ID exactly.
REmpData TAllEmployee::GeREmpDataByCode(const QString &ID) const
{
    for (const TEmpSlot &s : FSlots)
        if (s.EmployeeID != 0 && !(s.Flags & FlagDeleted) && Field(s, int(TEmpText::EmployeeCode)) == ID)
            return Expand(s);
    return {};
}

// Erasing shifts every later slot down. A removal inside the dense part therefore shortens it by
// one, and this is why FindSlot falls back to scanning the dense part.
bool TAllEmployee::RemoveEmployeeByID(int ID)
{
    const int slot = FindSlot(ID);
    if (slot < 0)
        return false;
    FSlots.erase(FSlots.begin() + slot);
    if (slot < FDenseEnd)
        --FDenseEnd;
    return true;
}

// --- changes -------------------------------------------------------------------------------

void TAllEmployee::NewPersonDefaults(REmployee &e)
{
    // The identity is reset to 0 because the data module assigns it on insert. The permission is
    // cleared, and the end date and leave date are placed PermissionMonths and LeaveMonths ahead
    // of now.
    const QDateTime now = Now();
    e.EmployeeID = 0;
    e.AccessID = NewPersonAccessID;
    e.AcsData = RAcsData {};
    e.EmpEnable = true;
    e.Leave = false;
    e.Deleted = false;
    e.isBlackCard = false;
    e.LeaveDate = AddMonths(now, LeaveMonths);
    e.TimeStamp = now;
    e.AcsData.EndDate = AddMonths(now, PermissionMonths);
}

// Fills AcsString and AcsData. Without an access group, the person's own AcsData is encoded. With
// one, the group's text is fetched and decoded, and it returns false when decoding fails.
bool TAllEmployee::EncodeAcs(REmployee &e)
{
    if (e.AccessID <= 0) {
        e.AcsString = MakeAcsString(e.AcsData);
        return true;
    }
    e.AcsString = AllAccess().GetAccessAcsStr(e.AccessID);
    // People given the same permission one after another: decoded once.
    thread_local QString lastString;
    thread_local RAcsData lastData;
    // The cache is per thread and keeps only the last text decoded; an empty text is never served
    // from it.
    if (!lastString.isEmpty() && lastString == e.AcsString) {
        e.AcsData = lastData;
        return true;
    }
    if (!DecCode(e.AcsData, e.AcsString))
        return false;
    lastString = e.AcsString;
    lastData = e.AcsData;
    return true;
}

// Adds a person with the new-person defaults. The data module puts the assigned identity into the
// stored copy, and it is copied back into Data on success. The attempt is logged whatever the
// outcome.
bool TAllEmployee::AddEmployee(REmpData &Data)
{
    REmployee &e = Data.Emp;
    NewPersonDefaults(e);

    TResult<REmpData> stored = ForStorage(e);
    const TRSI code = stored ? MDCard().AddEmployee(stored.value()) : RSI_M_Other;
    const bool ok = code == RSI_M_OK;
    if (ok)
        e.EmployeeID = stored.value().Emp.EmployeeID;
    RefuseTakenCard(code, e);
    AllLog().AddLog(Lang("AddEmp", "增加人员"), PersonText(e), ok);
    if (ok) {
        OverwriteOrPlace(e);
        FollowPhotoFile(nullptr, e); // a photo file under the new person's name is a former holder's
    }
    return ok;
}

// Adds a person with the card number and access group they came with, and logs two entries: the
// addition, with card "0", and the permission, with the card. When EncodeAcs fails, an empty error
// stands in for the storage form, so no insert is attempted.
bool TAllEmployee::AddEmployeeWithCardAcs(REmpData &Data)
{
    REmployee &e = Data.Emp;
    const QString card = e.CardNo;
    const int access = e.AccessID;
    NewPersonDefaults(e);
    e.CardNo = QStringLiteral("0");
    const QString added = PersonText(e); // as the person is added before the card is issued
    e.CardNo = card;
    e.AccessID = access > 0 ? access : e.AccessID;
    bool ok = EncodeAcs(e);
    TResult<REmpData> stored = ok ? ForStorage(e) : TResult<REmpData>(RError {});
    const TRSI code = stored ? MDCard().AddEmployee(stored.value(), true) : RSI_M_Other;
    ok = code == RSI_M_OK;
    e.EmployeeID = ok ? stored.value().Emp.EmployeeID : 0;
    RefuseTakenCard(code, e);
    AllLog().AddLog(Lang("AddEmp", "增加人员"), added, ok);
    AllLog().AddLog(Lang("EditEmpAcs", "修改卡权限"), PersonText(e) + QLatin1Char(' '), ok);
    if (ok) {
        OverwriteOrPlace(e);
        FollowPhotoFile(nullptr, e);
    }
    return ok;
}

// Stores an edit of a person's record. The previous stamp is passed to the data module, which
// answers RSI_M_Changed when another workstation changed the row since it was read; the list then
// shows the stored version.
bool TAllEmployee::EditEmp(const REmpData &AData)
{
    REmployee e = AData.Emp;
    e.TimeStamp = NextStamp(AData.Emp.TimeStamp);
    // Captured before the store, because FollowPhotoFile needs the old values to find the old
    // photo file.
    const std::optional<REmployee> before = StoredPerson(e.EmployeeID);
    const REmployee previous = GeREmpDataByID(e.EmployeeID).Emp;
    const std::optional<TOldCard> oldCard = OldCardFate(previous, e.CardNo);
    // The old card is registered as lost before the store. When that fails (−1), the edit is not
    // attempted, and SettleOldCard takes the registration back if the store fails.
    const int lostID = RegisterOldCard(previous, oldCard, false);
    const TResult<REmpData> stored = ForStorage(e);
    const TRSI code = stored && lostID >= 0 ? MDCard().EditEmployee(stored.value(), AData.Emp.TimeStamp) : RSI_M_Other;
    const bool ok = code == RSI_M_OK;
    SettleOldCard(previous, oldCard, lostID, ok);
    RefuseTakenCard(code, e);
    AllLog().AddLog(Lang("EditEmp", "编辑人员"), PersonText(e), ok);
    if (code == RSI_M_Changed)
        RefuseStale(e.EmployeeID);
    if (ok) {
        Overwrite(e);
        if (before)
            FollowPhotoFile(&*before, e);
    }
    return ok;
}

// The row is kept but marked deleted, with its card, staff code and name cleared, so that the
// number and the code are free for others.
bool TAllEmployee::DeleteEmp(const REmpData &Obj)
{
    REmpData work = Obj;
    work.Emp.Deleted = true;
    work.Emp.CardNo = QStringLiteral("0");
    work.Emp.EmployeeCode.clear();
    work.Emp.EmployeeName.clear();
    work.Emp.TimeStamp = NextStamp(Obj.Emp.TimeStamp);
    // The card number as the database has it now: another workstation may have changed it.
    RefreshPerson(Obj.Emp.EmployeeID);
    // Without photo files, StoredPerson gives nothing, and the caller's record stands in for it.
    const REmployee before = StoredPerson(Obj.Emp.EmployeeID).value_or(Obj.Emp);
    const REmpData known = GeREmpDataByID(Obj.Emp.EmployeeID);
    const REmployee holder = known.Emp.EmployeeID ? known.Emp : Obj.Emp;
    // An empty new card number means that any written card the person held is left behind.
    const std::optional<TOldCard> oldCard = OldCardFate(holder, QString());
    const int lostID = RegisterOldCard(holder, oldCard, true);
    const bool ok = lostID >= 0 && MDCard().DelEmployee(work) == RSI_M_OK;
    SettleOldCard(holder, oldCard, lostID, ok);
    AllLog().AddLog(Lang("DeleteEmp", "删除人员"), PersonText(Obj.Emp), ok);
    if (ok) {
        Overwrite(work.Emp);
        FollowPhotoFile(&before, work.Emp); // the photo leaves with the person
        AllCardWrite().Forget(work.Emp.EmployeeID); // the row's next holder starts unwritten
    }
    return ok;
}

// Stores a person's card number and permission. With MCards, the record is passed as it is without
// converting the card number, no stored person is looked up, and no photo is moved. IssueToMany
// and MoveAccessHolders use this for changes to many people.
bool TAllEmployee::EditEmpCardAcs(REmpData &AData, bool MCards)
{
    REmployee &e = AData.Emp;
    const QDateTime loadedStamp = e.TimeStamp;
    e.TimeStamp = NextStamp(loadedStamp);
    bool ok = EncodeAcs(e);
    // The copy is taken after EncodeAcs, so that it carries the new stamp and permission.
    REmpData stored = AData;
    if (ok && !MCards) {
        const TResult<REmpData> converted = ForStorage(e);
        ok = converted.ok();
        if (ok)
            stored = converted.value();
    }
    const std::optional<REmployee> before = MCards ? std::nullopt : StoredPerson(e.EmployeeID);
    const REmployee previous = MCards ? REmployee {} : GeREmpDataByID(e.EmployeeID).Emp;
    const std::optional<TOldCard> oldCard = ok ? OldCardFate(previous, e.CardNo) : std::nullopt;
    const int lostID = RegisterOldCard(previous, oldCard, false);
    const TRSI code = ok && lostID >= 0 ? MDCard().EditEmpCardAcs(stored, MCards, loadedStamp) : RSI_M_Other;
    ok = code == RSI_M_OK;
    SettleOldCard(previous, oldCard, lostID, ok);
    if (!ok)
        e.TimeStamp = loadedStamp; // nothing stored: the record still matches the row
    RefuseTakenCard(code, e);
    AllLog().AddLog(Lang("EditEmpAcs", "修改卡权限"), PersonText(e) + QLatin1Char(' '), ok);
    if (code == RSI_M_Changed) {
        RefuseStale(e.EmployeeID);
        AData = GeREmpDataByID(e.EmployeeID); // the caller shows what is stored
    }
    if (ok) {
        Overwrite(e);
        if (before) // a new card number may name the photo file
            FollowPhotoFile(&*before, e);
    }
    return ok;
}

// Gives the chosen permission to each person in order, in database batches of up to 64 people or
// 100 ms. It returns how many were stored. The run stops when more than maxFailuresInARow failures
// come in a row, or when onStored returns false; for example, with a maximum of 2, the third
// failure in a row ends it. TLoud switches the stale-record messages back on on every way out.
int TAllEmployee::IssueToMany(std::vector<REmpData> &people, const REmpData &chosen, int maxFailuresInARow,
                              const std::function<bool(const REmpData &, bool)> &onStored)
{
    // A group ends after this many people or this much time, so that the progress and a
    // break request are seen several times a second.
    constexpr std::size_t GroupSize = 64;
    constexpr qint64 GroupMs = 100;
    int stored = 0;
    int failures = 0;
    std::size_t next = 0;
    bool stop = false;
    FQuietRefusals = true;
    struct TLoud {
        bool &flag;
        ~TLoud() { flag = false; }
    } loud {FQuietRefusals};
    while (next < people.size() && !stop) {
        // When no batch can be started, each person is stored on their own, and a failure does not
        // end the group.
        const bool grouped = DataSystem().BeginBatch().ok();
        QElapsedTimer clock;
        clock.start();
        std::vector<std::pair<std::size_t, bool>> outcomes;
        bool streakOver = false;
        while (next < people.size() && outcomes.size() < GroupSize && clock.elapsed() < GroupMs) {
            REmpData &person = people[next];
            person.Emp.AccessID = chosen.Emp.AccessID;
            person.Emp.AcsData = chosen.Emp.AcsData;
            person.Emp.AcsString = chosen.Emp.AcsString;
            const bool ok = EditEmpCardAcs(person, true);
            outcomes.emplace_back(next++, ok);
            failures = ok ? 0 : failures + 1;
            if (failures > maxFailuresInARow) {
                streakOver = true;
                break;
            }
            // A failed statement may end the group's transaction on some engines: the
            // people before it are committed now.
            if (!ok && grouped)
                break;
        }
        if (grouped && !DataSystem().CommitBatch().ok()) {
            // Nothing of the group is stored: the list is read again and the group is
            // reported as failed, so that nobody is shown with a change the database lacks.
            Load();
            for (auto &outcome : outcomes)
                outcome.second = false;
            // The failed group counts towards the streak, so a commit failure can end the run as
            // well.
            failures += int(outcomes.size());
            streakOver = failures > maxFailuresInARow;
        }
        // Outcomes are reported only after the commit, so onStored never hears of a success that
        // was rolled back.
        for (const auto &[index, ok] : outcomes) {
            stored += ok ? 1 : 0;
            if (onStored && !onStored(people[index], ok))
                stop = true;
        }
        stop = stop || streakOver;
    }
    return stored;
}

// The identities, in list order, of the non-deleted people whose access group is AccessID.
std::vector<int> TAllEmployee::HoldersOf(int AccessID) const
{
    std::vector<int> ids;
    for (const TEmpSlot &s : FSlots)
        if (s.EmployeeID > 0 && !(s.Flags & FlagDeleted) && s.AccessID == AccessID)
            ids.push_back(s.EmployeeID);
    return ids;
}

// Moves every holder of one access group to another in a single batch, together with also(), which
// runs inside the same batch. On the first failure, on a failing also(), or on a failing commit,
// everything is rolled back and the list is left unchanged, apart from refreshing a person found
// stale. The list changes only after the commit. An error from starting the batch is returned as
// it is.
TStatus TAllEmployee::MoveAccessHolders(int FromID, const RAcsItem &To, const std::function<TStatus()> &also)
{
    std::vector<REmployee> moved;
    for (const int id : HoldersOf(FromID))
        moved.push_back(GeREmpDataByID(id).Emp);
    if (const TStatus begun = DataSystem().BeginBatch(); !begun)
        return begun;
    TStatus result;
    int stale = 0;
    for (REmployee &e : moved) {
        const QDateTime loadedStamp = e.TimeStamp;
        e.TimeStamp = NextStamp(loadedStamp);
        e.AccessID = To.AccessID;
        e.AcsData = To.AcsData;
        e.AcsString = To.AcsSrting;
        REmpData d;
        d.Emp = e;
        const TRSI code = MDCard().EditEmpCardAcs(d, true, loadedStamp);
        AllLog().AddLog(Lang("EditEmpAcs", "修改卡权限"), PersonText(e) + QLatin1Char(' '), code == RSI_M_OK);
        if (code != RSI_M_OK) {
            if (code == RSI_M_Changed)
                stale = e.EmployeeID;
            result = RError {code == RSI_M_Changed ? RecordChangedText()
                                                   : Lang("EditEmpAcsFailed", "修改卡权限失败")};
            break;
        }
    }
    if (result && also)
        result = also();
    if (result)
        result = DataSystem().CommitBatch();
    else
        DataSystem().RollbackBatch();
    if (!result) {
        if (stale > 0)
            RefreshPerson(stale); // the list shows the stored version
        return result;
    }
    for (const REmployee &e : moved)
        Overwrite(e);
    return {};
}

void TAllEmployee::RefuseTakenCard(TRSI code, const REmployee &e)
{
    // The database's unique rule refused a card number another workstation gave out since
    // the check: the operator reads what the check would have said.
    if (code == RSI_M_Exist)
        Messages().Error(TakenCardText(e.EmployeeID, e.CardNo));
}

QString TAllEmployee::TakenCardText(int AEmployeeID, const QString &ACard)
{
    QString name;
    QString code;
    // Inside a group a refused statement may have ended the transaction: no look-up there.
    if (DataSystem().OpenBatch() == 0 && MDCard().CardHolder(AEmployeeID, ACard, name, code))
        return CardTakenText(name, code);
    return CardTakenText(QString(), QString());
}

// The holder's name and code are appended in parentheses only when at least one of them is not
// blank.
QString CardTakenText(const QString &HolderName, const QString &HolderCode)
{
    const QString text = LangStr(QStringLiteral("CardIsExist"), QStringLiteral("该卡已经被使用了!"));
    const QString holder = QString(HolderName + QLatin1Char(' ') + HolderCode).trimmed();
    return holder.isEmpty() ? text : text + QStringLiteral(" (") + holder + QLatin1Char(')');
}

bool TAllEmployee::SetBlack(REmpData &AData, bool isBlack)
{
    // The stamp moves, so that an edit read before the change is refused instead of
    // writing the old blacklist flag back.
    const REmployee before = AData.Emp;
    AData.Emp.TimeStamp = NextStamp(AData.Emp.TimeStamp);
    AData.Emp.isBlackCard = isBlack;
    // The caller's record carries the new stamp and flag into the store.
    const bool ok = MDCard().EditEmpBlack(AData, isBlack) == RSI_M_OK;
    // Who blocked or unblocked which card.
    AllLog().AddLog(isBlack ? Lang("SetCardBlack", "设置黑名单") : Lang("SetCardWhite", "恢复白名单"),
                    PersonText(before), ok);
    if (!ok) {
        // Nothing was stored, so the caller gets back the record it passed, old stamp included.
        AData.Emp = before;
        return false;
    }
    // Tells the rest of the program that the blacklist changed.
    FBlackChange = true;
    Overwrite(AData.Emp);
    return true;
}

// Decides what happens to the card a person held before a change. Nothing needs deciding when
// there was no card, the number stays the same, the number is already registered as lost, or the
// card was never written. Otherwise a preset FOldCard answer is used, and the operator is asked
// only when it is Ask.
std::optional<TOldCard> TAllEmployee::OldCardFate(const REmployee &before, const QString &NewCardNo) const
{
    const TConfig &config = Config();
    const qint64 old = config.EncoderCardFromShown(before.CardNo).value_or(0);
    if (old == 0 || old == config.EncoderCardFromShown(NewCardNo).value_or(0) || AllLostCard().IsLost(old)
        || !TAllLostCard::CardWritten(before))
        return std::nullopt; // nothing left behind that opens a door
    if (FOldCard != TOldCard::Ask)
        return FOldCard;
    const QString card = before.EmployeeName + QStringLiteral(" (") + before.EmployeeCode + QStringLiteral(") ")
        + Lang("CardNo", "卡号") + QLatin1Char(' ') + before.CardNo.trimmed();
    return Messages().Ask(Lang("AskCardReturned", "卡片是否已收回？") + QLatin1Char('\n') + card)
        ? TOldCard::Returned
        : TOldCard::NotReturned;
}

// Returns the LostID of a new lost-card entry, 0 when nothing needed registering or Register added
// no entry, and −1 when registering failed.
int TAllEmployee::RegisterOldCard(const REmployee &before, std::optional<TOldCard> fate, bool deleted)
{
    if (fate != TOldCard::NotReturned)
        return 0;
    TAllLostCard &lost = AllLostCard();
    const std::size_t count = lost.Entries().size();
    if (!lost.Register(before, deleted ? TLostReason::Deleted : TLostReason::Replaced))
        return -1; // the number could not be kept: the change does not go ahead
    return lost.Entries().size() > count ? lost.Entries().back().Data.LostID : 0;
}

// When the change was not stored, the entry that RegisterOldCard made is removed again. A returned
// card is logged only once the change has been stored.
void TAllEmployee::SettleOldCard(const REmployee &before, std::optional<TOldCard> fate, int lostID, bool changed)
{
    if (!changed) {
        if (lostID > 0)
            AllLostCard().Remove(lostID); // the person still holds the card
        return;
    }
    if (fate == TOldCard::Returned)
        AllLog().AddLog(Lang("CardReturned", "卡片已收回"), PersonText(before), true);
}

// Registers the person's card as lost and then clears the card number through EditEmpCardAcs. The
// number is already on the lost register by then, so OldCardFate does not ask about it again.
bool TAllEmployee::ReportLost(REmpData &AData)
{
    const REmployee before = GeREmpDataByID(AData.Emp.EmployeeID).Emp;
    if (before.EmployeeID == 0 || !AllLostCard().Register(before, TLostReason::Lost))
        return false;
    AData = GeREmpDataByID(before.EmployeeID);
    AData.Emp.CardNo = QStringLiteral("0");
    return EditEmpCardAcs(AData, false);
}

// Registers the current card as lost and then stores the trimmed new number. As in ReportLost, the
// registration comes first, so that the edit asks nothing about the old card.
bool TAllEmployee::ReplaceCard(REmpData &AData, const QString &NewCardNo)
{
    const REmployee before = GeREmpDataByID(AData.Emp.EmployeeID).Emp;
    if (before.EmployeeID == 0)
        return false;
    // The card being replaced is gone from its holder's hands, written or not as far as this
    // workstation knows.
    if (!AllLostCard().Register(before, TLostReason::Lost))
        return false;
    AData = GeREmpDataByID(before.EmployeeID);
    AData.Emp.CardNo = NewCardNo.trimmed();
    const bool ok = EditEmpCardAcs(AData, false);
    AllLog().AddLog(Lang("ReplaceCard", "补卡"), PersonText(AData.Emp), ok);
    return ok;
}

// --- checks --------------------------------------------------------------------------------

bool TAllEmployee::CheckCode(bool shdlg, int AEmployeeID, const QString &ACode)
{
    // Returns true when another person already uses the staff code; an empty code is never
    // reported as taken.
    if (ACode.isEmpty())
        return false;
    const bool taken = MDCard().CheckCode(AEmployeeID, ACode);
    if (taken && shdlg)
        Messages().Error(Lang("EmployeeIsExist", "该工号已经被使用了!"));
    return taken;
}

// Empty and "0" mean that no person code was given, and they are never reported as taken.
bool TAllEmployee::CheckPersonCode(bool shdlg, int AEmployeeID, const QString &ACode)
{
    if (ACode.isEmpty() || ACode == QLatin1String("0"))
        return false;
    const bool taken = MDCard().CheckNO(AEmployeeID, ACode);
    if (taken && shdlg)
        Messages().Error(Lang("PersonCodeIsExist", "该号码已经被使用了!"));
    return taken;
}

// Returns true when the card cannot be given to AEmployeeID, so callers refuse it. Text that is
// not a number counts as taken, and a number ≤ 0 is checked as "0".
bool TAllEmployee::CheckCard(bool shdlg, int AEmployeeID, const QString &ACard)
{
    if (ACard.isEmpty() || ACard == QLatin1String("0"))
        return false;
    bool numeric = false;
    const qint64 value = ACard.trimmed().toLongLong(&numeric);
    if (!numeric) {
        // Not a card number: it cannot be given to anybody.
        if (shdlg)
            Messages().Error(Lang("CardNoNotNumber", "卡号必须是数字!"));
        return true;
    }
    const bool taken = MDCard().CheckCard(AEmployeeID, value <= 0 ? QStringLiteral("0") : ACard);
    if (taken && shdlg)
        Messages().Error(TakenCardText(AEmployeeID, ACard));
    return taken;
}

// Turns a typed card number into its shown form. Blank, "0" and numbers ≤ 0 give "0". The number
// is stored and shown again, and the result must read as the typed value: for example, "  0012 "
// is checked against 12, and a number beyond the site's format comes back different and is
// refused.
TResult<QString> TAllEmployee::TypedCardNo(const QString &ACard)
{
    const QString typed = ACard.trimmed();
    if (typed.isEmpty() || typed == QLatin1String("0"))
        return QStringLiteral("0");
    bool numeric = false;
    const qint64 value = typed.toLongLong(&numeric);
    if (!numeric)
        return RError {Lang("CardNoNotNumber", "卡号必须是数字!")};
    if (value <= 0)
        return QStringLiteral("0");
    const TResult<QString> stored = Config().SaveInputCard(typed);
    const TResult<QString> shown = stored ? Config().MastInputCard(stored.value()) : stored;
    if (!shown || shown.value().toLongLong() != value)
        return RError {Lang("CardNoNotInFormat", "卡号超出本站卡号格式的范围!")};
    return shown.value();
}

bool TAllEmployee::HasEditPowr(bool ShowDlg)
{
    return UserHasPowr(QStringLiteral("EditEmployee"), ShowDlg);
}

// --- photos --------------------------------------------------------------------------------

QString TAllEmployee::PhotoFileName(const REmployee &Emp)
{
    // The full path of the person's photo file, or empty when neither the configured value nor a
    // positive identity can name it.
    QString part = FileNamePart(PhotoKey(Emp));
    const QString extension = QStringLiteral(".jpg");
    // A '#' fallback never collides with a value's name, since FileNamePart escapes a leading '#'.
    if (part.isEmpty() || part.toUtf8().size() + extension.size() > MaxFileNameBytes) {
        // No usable value: the identity, after a '#' that no value's name starts with.
        if (Emp.EmployeeID <= 0)
            return QString();
        part = QLatin1Char('#') + QString::number(Emp.EmployeeID);
    }
    return PhotoDir() + QLatin1Char('/') + part + extension;
}

// Loads the person's photo into FEmpPhoto, from the Photo column when SaveType is 0 and from the
// photo file otherwise. FEmpPhoto is cleared first, so a missing or undecodable photo leaves it
// null and returns false.
bool TAllEmployee::RefreshEmpPhoto(const REmpData &Emp)
{
    FEmpPhoto = QImage();
    QByteArray bytes;
    if (Config().EmpPhotoDir().SaveType == 0) {
        TDataSetPtr ds = MDCard().GetEmployeeDataSetOne(Emp.Emp.EmployeeID);
        if (!ds)
            return false;
        const int photo = ds->FieldIndex(QStringLiteral("Photo"));
        if (ds->Next() && photo >= 0 && !ds->IsNull(photo))
            bytes = ds->Bytes(photo);
        ds->Close();
    } else {
        const QString name = PhotoFileName(Emp.Emp);
        QFile file(name);
        if (name.isEmpty() || !file.open(QIODevice::ReadOnly))
            return false;
        bytes = file.readAll();
    }
    if (!bytes.isEmpty())
        FEmpPhoto = JpegImage(bytes);
    return !FEmpPhoto.isNull();
}

QImage TAllEmployee::ShowEmpPhotoX(const REmpData &Emp)
{
    RefreshEmpPhoto(Emp);
    // A photo 10 pixels wide or narrower is not shown.
    const QImage shown = FEmpPhoto.width() > ShownPhotoMinWidth ? FEmpPhoto : QImage();
    if (Config().RunConfig().LargeImage)
        FEmpPhoto = QImage(); // no decoded photo stays in memory
    return shown;
}

// The person's record as stored, which FollowPhotoFile needs to find the old file name. When
// photos are kept in the database, or the identity is ≤ 0, it returns nothing.
std::optional<REmployee> TAllEmployee::StoredPerson(int ID) const
{
    if (Config().EmpPhotoDir().SaveType == 0 || ID <= 0)
        return std::nullopt; // only photo files need to know
    const int slot = FindSlot(ID);
    if (slot >= 0)
        return Expand(FSlots[std::size_t(slot)]).Emp;
    // A person another workstation stored enters the list at the next load: ask the table.
    TDataSetPtr ds = MDCard().GetEmployeeDataSetOne(ID);
    if (!ds || !ds->Next())
        return std::nullopt;
    const REmployee e = GetDataSetObj(*ds).Emp;
    ds->Close();
    return e;
}

// True only when photo files are named after the person's name and another non-deleted person has
// the same name. The file is then left alone, because it may be theirs.
bool TAllEmployee::PhotoNameShared(const REmployee &Emp) const
{
    // Identities, staff, card and identity numbers belong to one person who is not deleted;
    // only names repeat.
    if (Config().EmpPhotoDir().FileNameType != 2 || Emp.EmployeeName.isEmpty())
        return false;
    for (const TEmpSlot &s : FSlots)
        if (s.EmployeeID != 0 && s.EmployeeID != Emp.EmployeeID && !(s.Flags & FlagDeleted)
            && Field(s, int(TEmpText::EmployeeName)) == Emp.EmployeeName)
            return true;
    return false;
}

// Keeps a person's photo file in step with a change to their record. With before null, as in the
// add methods, only a file already under the new name is handled.
void TAllEmployee::FollowPhotoFile(const REmployee *before, const REmployee &after)
{
    if (Config().EmpPhotoDir().SaveType == 0)
        return;
    const QString oldName = before ? PhotoFileName(*before) : QString();
    const QString newName = after.Deleted ? QString() : PhotoFileName(after);
    if (oldName == newName)
        return;
    // A file already under the new name belongs to a former holder of the row or number.
    if (!newName.isEmpty() && QFileInfo::exists(newName) && !PhotoNameShared(after))
        QFile::remove(newName);
    if (oldName.isEmpty() || !QFileInfo::exists(oldName) || PhotoNameShared(*before))
        return;
    // The person's own photo goes when they are deleted, and otherwise moves with them (unless
    // another person's file stands under the new name: then it stays where it is).
    if (newName.isEmpty())
        QFile::remove(oldName);
    else
        QFile::rename(oldName, newName);
}

// Stores the JPEG bytes in the database or as the photo file. Empty bytes delete the file, and
// deleting a file that is not there counts as success. QSaveFile writes to a temporary file and
// replaces the photo only on commit, so a failed write leaves the old one in place.
bool TAllEmployee::StorePhoto(const REmployee &emp, const QByteArray &jpeg)
{
    if (Config().EmpPhotoDir().SaveType == 0)
        return MDCard().EditEmployeePhoto(emp.EmployeeID, jpeg) == RSI_M_OK;
    const QString name = PhotoFileName(emp);
    if (name.isEmpty())
        return false;
    if (jpeg.isEmpty())
        return !QFileInfo::exists(name) || QFile::remove(name);
    // Photos are personal data: owner-only like the database, folder included.
    const QString folder = QFileInfo(name).path();
    if (!MakeOwnerOnlyPath(folder))
        return false;
    // Sets the permissions again in case the folder already existed, since MakeOwnerOnlyPath
    // leaves an existing folder unchanged.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return file.write(jpeg) == jpeg.size() && file.commit();
}

// A null picture gives empty bytes and so removes the person's photo. After a successful store,
// FEmpPhoto holds the new picture.
bool TAllEmployee::EditEmpPhotox(const REmpData &Emp, const QImage &picture)
{
    if (Emp.Emp.EmployeeID <= 0)
        return false;
    const QByteArray jpeg = JpegBytes(picture);
    if (!picture.isNull() && jpeg.isEmpty())
        return false; // the picture could not be encoded
    if (!StorePhoto(Emp.Emp, jpeg))
        return false;
    FEmpPhoto = picture;
    return true;
}

// --- the instance --------------------------------------------------------------------------

TAllEmployee &AllEmployee()
{
    // Created on first use with no progress callback, which loads the list.
    auto &instance = Instance();
    if (!instance)
        instance = std::make_unique<TAllEmployee>();
    return *instance;
}

TAllEmployee &CreateAllEmployee(TOnLoadingEmp onLoading)
{
    // The old list is destroyed before the new one loads, so the two are never held in memory
    // together.
    Instance().reset();
    Instance() = std::make_unique<TAllEmployee>(std::move(onLoading));
    return *Instance();
}

// The list if it exists; unlike AllEmployee, this never creates or loads one.
TAllEmployee *LoadedAllEmployee()
{
    return Instance().get();
}

void FreeAllEmployee()
{
    // Any reference obtained earlier stops being valid here.
    Instance().reset();
}
