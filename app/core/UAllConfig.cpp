/*
 * Holds the program's settings from Config.ini in the data directory. The constructor reads every
 * section once into fields, with a default for each missing key. Each setter first stores the
 * value in memory and then writes its keys through TWrites, which stops at the first refused write
 * and returns that status. The card-number functions convert between the number a reader format
 * stores, the text an operator sees, and the number the encoder reads. Config() hands out a single
 * lazily built instance.
 */
#include "UAllConfig.h"

#include "UProgramDir.h"

#include <QFile>
#include <QFileInfo>

#include <memory>

namespace {

// Section names in the ini file; readers and setters must use the same names, or a saved value is
// not read back.
const QString SConfig = QStringLiteral("CONFIG");
const QString SRunConfig = QStringLiteral("RUNCONFIG");
const QString SAcsColor = QStringLiteral("AcsColor");
const QString SEmployeeColor = QStringLiteral("EmployeeColor");
const QString SLog = QStringLiteral("Log");
const QString SEmpPhotoDir = QStringLiteral("EmpPhotoDir");
const QString SClient = QStringLiteral("CLIENT");

// The seven personnel states, in the order of REmpColor.
const char *const EmpColorKeys[]
    = {"DisableEmpColor",  "EmpLeaveColor",        "OutTimeEmpColor", "ChangeEmpCardColor",
       "NoAccessEmpColor", "ChangeEmpAccessColor", "NoKQEmpColor"};

// Defaults readable on the platform's light palette (colour values are 0xBBGGRR): grey for a
// disabled person, red for a passed end date, blue for a card that was never written, amber
// for a card behind the database. The other states are stored only.
const TColor EmpColorDefaults[] = {0xE0E0E0, 0, 0xD6D6FF, 0xFFE6D6, 0, 0xB3ECFF, 0};
const TColor EmpTextColorDefaults[] = {0x6E6E6E, 0, 0x00008C, 0x823200, 0, 0x00466E, 0};

// Maps index i (0..6, the order of EmpColorKeys) to the matching field of c, so that reading and
// writing the colours can loop instead of naming seven fields.
TColor *EmpColorField(REmpColor &c, int i)
{
    TColor *fields[]
        = {&c.DisableEmpColor,  &c.EmpLeaveColor,        &c.OutTimeEmpColor, &c.ChangeEmpCardColor,
           &c.NoAccessEmpColor, &c.ChangeEmpAccessColor, &c.NoKQEmpColor};
    return fields[i];
}

// Runs writes in order and stops at the first refused one.
class TWrites {
public:
    explicit TWrites(TIniFile &ini)
        : FIni(ini)
    {
    }
    // Each writer skips its write once FStatus is no longer ok, so Done() reports the first
    // failure and no later key is touched.
    TWrites &Int(const QString &section, const QString &key, int value)
    {
        if (FStatus.ok())
            FStatus = FIni.WriteInteger(section, key, value);
        return *this;
    }
    TWrites &Bool(const QString &section, const QString &key, bool value)
    {
        if (FStatus.ok())
            FStatus = FIni.WriteBool(section, key, value);
        return *this;
    }
    TWrites &Str(const QString &section, const QString &key, const QString &value)
    {
        if (FStatus.ok())
            FStatus = FIni.WriteString(section, key, value);
        return *this;
    }
    TStatus Done() const { return FStatus; }

private:
    TIniFile &FIni;
    TStatus FStatus;
};

// The instance Config() creates on first use; ResetConfigForTest empties it.
std::unique_ptr<TConfig> TheConfig;

// Parses trimmed decimal text into 64 bits; text that is not a number gives an error quoting the
// input.
TResult<qint64> CardValue(const QString &text)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok, 10);
    if (!ok)
        return RError {QStringLiteral("\"%1\" is not a valid card number").arg(text)};
    return v;
}

} // namespace

// Reading happens only here. Later file changes by others are not seen until the instance is
// rebuilt.
TConfig::TConfig()
    : FINIFile(DataDir() + QStringLiteral("Config.ini"))
    , FExePath(ProgramDir())
{
    // The file holds the master-card password and the automatic login: its owner's alone,
    // also when an earlier version left it readable to others.
    constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    constexpr QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
        | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // Covers a file that does not exist yet; the check below strips group and other bits from one
    // that already exists, leaving the owner's bits as they are.
    FINIFile.SetCreatePermissions(ownerOnly);
    const QString fileName = FINIFile.fileName();
    if (QFileInfo(fileName).isFile() && (QFile::permissions(fileName) & others))
        QFile::setPermissions(fileName, QFile::permissions(fileName) & ~others);

    const TIniFile &ini = FINIFile;
    // Each of the seven states has a background key and a text key with the prefix "Font", e.g.
    // "DisableEmpColor" and "FontDisableEmpColor".
    for (int i = 0; i < 7; ++i) {
        const QString key = QLatin1String(EmpColorKeys[i]);
        *EmpColorField(FEmpColor, i) = ini.ReadInteger(SEmployeeColor, key, EmpColorDefaults[i]);
        *EmpColorField(FEmpBeforeColor, i)
            = ini.ReadInteger(SEmployeeColor, QStringLiteral("Font") + key, EmpTextColorDefaults[i]);
    }

    FRunConfig.LastLoginUser
        = ini.ReadString(SRunConfig, QStringLiteral("LastLoginUser"), QStringLiteral("admin"));
    FRunConfig.AutoLogin = ini.ReadBool(SRunConfig, QStringLiteral("AutoLogin"), false);
    FRunConfig.BeforeAutoLogin = ini.ReadInteger(SRunConfig, QStringLiteral("BeforeAutoLogin"), 5);
    FRunConfig.FormStypeIndex = ini.ReadInteger(SRunConfig, QStringLiteral("FormStypeIndex"), 0);
    FRunConfig.PhotoFileDir = ini.ReadString(SRunConfig, QStringLiteral("PhotoFileDir"), QString());
    FRunConfig.ShowChinaReader = ini.ReadBool(SRunConfig, QStringLiteral("ShowChinaReader"), true);
    FRunConfig.OnlyOneLang = ini.ReadBool(SRunConfig, QStringLiteral("OnlyOneLang"), false);
    FRunConfig.LargeImage = ini.ReadBool(SRunConfig, QStringLiteral("LargeImage"), false);
    FRunConfig.CodeFrmID = ini.ReadBool(SRunConfig, QStringLiteral("CodeFrmID"), false);
    FRunConfig.AutoLockMinutes = ini.ReadInteger(SRunConfig, QStringLiteral("AutoLockMinutes"), 0);
    // A negative count in the file is read as 0, the same clamp SetBackupKeep applies.
    FRunConfig.BackupKeep = qMax(0, ini.ReadInteger(SRunConfig, QStringLiteral("BackupKeep"), 7));

    FLogRecColor.ColorBefore = ini.ReadInteger(SLog, QStringLiteral("ColorBefore"), 0);
    FLogRecColor.ColoerBack = ini.ReadInteger(SLog, QStringLiteral("ColoerBack"), 0);
    FLogErrRecColor.ColorBefore = ini.ReadInteger(SLog, QStringLiteral("ErrColorBefore"), 0);
    FLogErrRecColor.ColoerBack = ini.ReadInteger(SLog, QStringLiteral("ErrColoerBack"), 0);

    FReaderDataFormat = ini.ReadInteger(SConfig, QStringLiteral("ReaderDataFormat"), 0);
    FICSector = ini.ReadInteger(SConfig, QStringLiteral("ICSector"), 4);
    FStartForm = ini.ReadInteger(SConfig, QStringLiteral("StartForm"), 0);
    FChina2Port = ini.ReadInteger(SConfig, QStringLiteral("China2Port"), 0);
    FChina2Reader = ini.ReadInteger(SConfig, QStringLiteral("China2Reader"), 0);
    FMasterCardPassword
        = ini.ReadString(SConfig, QStringLiteral("MasterCardPassword"), QStringLiteral("530617"));

    FColorLineSelect = ini.ReadInteger(SAcsColor, QStringLiteral("ColorLineSelect"), 0);
    FConfigColor.ControlDisable = ini.ReadInteger(SAcsColor, QStringLiteral("ControlDisable"), 0);
    FConfigColor.FontControlDisable = ini.ReadInteger(SAcsColor, QStringLiteral("FontControlDisable"), 0);
    FConfigColor.ColorWeek6 = ini.ReadInteger(SAcsColor, QStringLiteral("ColorWeek6"), 0);
    FConfigColor.ColorWeek7 = ini.ReadInteger(SAcsColor, QStringLiteral("ColorWeek7"), 0);

    FSoftware.SoftwareName = ini.ReadString(SClient, QStringLiteral("SoftwareName"), QString());
    FSoftware.ver = ini.ReadString(SClient, QStringLiteral("ver"), QString());

    // Stored as ints in the file and narrowed to a byte here, so only the low eight bits of a
    // larger value remain.
    FEmpPhotoDir.SaveType = std::uint8_t(ini.ReadInteger(SEmpPhotoDir, QStringLiteral("SaveType"), 0));
    FEmpPhotoDir.FileNameType
        = std::uint8_t(ini.ReadInteger(SEmpPhotoDir, QStringLiteral("FileNameType"), 1));
    FEmpPhotoDir.FileDir
        = ini.ReadString(SEmpPhotoDir, QStringLiteral("FileDir"), DataDir() + QStringLiteral("Photo/"));
}

TStatus TConfig::SetRunConfig(const RRunConfig &value)
{
    FRunConfig = value;
    // FRunConfig already holds the new value even if a write below is refused. BackupKeep and the
    // read-only flags are not written here.
    return TWrites(FINIFile)
        .Str(SRunConfig, QStringLiteral("LastLoginUser"), value.LastLoginUser)
        .Bool(SRunConfig, QStringLiteral("AutoLogin"), value.AutoLogin)
        .Int(SRunConfig, QStringLiteral("BeforeAutoLogin"), value.BeforeAutoLogin)
        .Int(SRunConfig, QStringLiteral("FormStypeIndex"), value.FormStypeIndex)
        .Str(SRunConfig, QStringLiteral("PhotoFileDir"), value.PhotoFileDir)
        .Done();
}

TStatus TConfig::SetBackupKeep(int value)
{
    // Clamped before both the memory copy and the file, so both hold the same value.
    FRunConfig.BackupKeep = qMax(0, value);
    return TWrites(FINIFile).Int(SRunConfig, QStringLiteral("BackupKeep"), FRunConfig.BackupKeep).Done();
}

TStatus TConfig::SetEmpPhotoDir(const REmpPhotoDir &value)
{
    FEmpPhotoDir = value;
    return TWrites(FINIFile)
        .Int(SEmpPhotoDir, QStringLiteral("SaveType"), value.SaveType)
        .Int(SEmpPhotoDir, QStringLiteral("FileNameType"), value.FileNameType)
        .Str(SEmpPhotoDir, QStringLiteral("FileDir"), value.FileDir)
        .Done();
}

TStatus TConfig::WriteColors(const QString &section, const QString &prefix, const REmpColor &value)
{
    // EmpColorField needs a non-const REmpColor, so the loop works on a copy. w's chained calls
    // change w itself, so their return values can be dropped.
    REmpColor copy = value;
    TWrites w(FINIFile);
    for (int i = 0; i < 7; ++i)
        w.Int(section, prefix + QLatin1String(EmpColorKeys[i]), *EmpColorField(copy, i));
    return w.Done();
}

TStatus TConfig::SetEmpColor(const REmpColor &value)
{
    FEmpColor = value;
    return WriteColors(SEmployeeColor, QString(), value);
}

TStatus TConfig::SetEmpBeforeColor(const REmpColor &value)
{
    FEmpBeforeColor = value;
    return WriteColors(SEmployeeColor, QStringLiteral("Font"), value);
}

TStatus TConfig::SetColorLineSelect(TColor value)
{
    FColorLineSelect = value;
    return FINIFile.WriteInteger(SAcsColor, QStringLiteral("ColorLineSelect"), value);
}

TStatus TConfig::SetConfigColor(const RConfigColor &value)
{
    FConfigColor = value;
    return TWrites(FINIFile)
        .Int(SAcsColor, QStringLiteral("ControlDisable"), value.ControlDisable)
        .Int(SAcsColor, QStringLiteral("FontControlDisable"), value.FontControlDisable)
        .Int(SAcsColor, QStringLiteral("ColorWeek6"), value.ColorWeek6)
        .Int(SAcsColor, QStringLiteral("ColorWeek7"), value.ColorWeek7)
        .Done();
}

TStatus TConfig::SetLogRecColor(const RShowColor &value)
{
    FLogRecColor = value;
    return TWrites(FINIFile)
        .Int(SLog, QStringLiteral("ColorBefore"), value.ColorBefore)
        .Int(SLog, QStringLiteral("ColoerBack"), value.ColoerBack)
        .Done();
}

TStatus TConfig::SetLogErrRecColor(const RShowColor &value)
{
    FLogErrRecColor = value;
    return TWrites(FINIFile)
        .Int(SLog, QStringLiteral("ErrColorBefore"), value.ColorBefore)
        .Int(SLog, QStringLiteral("ErrColoerBack"), value.ColoerBack)
        .Done();
}

TStatus TConfig::SetReaderDataFormat(int value)
{
    FReaderDataFormat = value;
    return FINIFile.WriteInteger(SConfig, QStringLiteral("ReaderDataFormat"), value);
}

TStatus TConfig::SetStartForm(int value)
{
    FStartForm = value;
    return FINIFile.WriteInteger(SConfig, QStringLiteral("StartForm"), value);
}

TStatus TConfig::SetSoftware(const RSoftware &value)
{
    FSoftware = value;
    return TWrites(FINIFile)
        .Str(SClient, QStringLiteral("SoftwareName"), value.SoftwareName)
        .Str(SClient, QStringLiteral("Ver"), value.ver)
        .Done();
}

TStatus TConfig::SetChina2Port(int value)
{
    FChina2Port = value;
    return FINIFile.WriteInteger(SConfig, QStringLiteral("China2Port"), value);
}

TStatus TConfig::SetChina2Reader(int value)
{
    FChina2Reader = value;
    return FINIFile.WriteInteger(SConfig, QStringLiteral("China2Reader"), value);
}

// Turns an operator's card text into the stored number for FReaderDataFormat: 0 keeps 24 bits, 1
// the full value, 2 16 bits, 3 reads facility and card. Empty text stores "0".
TResult<QString> TConfig::SaveInputCard(const QString &vCardNo) const
{
    if (vCardNo.isEmpty())
        return QStringLiteral("0");
    // Formats outside 0..3 store the text as typed, without parsing.
    if (FReaderDataFormat < 0 || FReaderDataFormat > 3)
        return vCardNo;
    const TResult<qint64> value = CardValue(vCardNo);
    if (!value)
        return RError {value.error()};
    const qint64 v = value.value();
    switch (FReaderDataFormat) {
    case 0:
        return QString::number(v & 0xFFFFFF);
    case 1:
        return QString::number(v);
    case 2:
        return QString::number(v & 0xFFFF);
    default:
        break;
    }
    // Facility code followed by a five-digit card number.
    if (vCardNo.size() < 5)
        return QString::number(v & 0xFFFF);
    // Format 3: the last five digits are the card and the rest is the facility. "12345678" gives
    // facility 123 and card 45678, stored as 123 * 65536 + 45678 = 8106606. Text shorter than five
    // characters falls back to its low 16 bits.
    const QString facilityText = vCardNo.left(vCardNo.size() - 5);
    qint64 facility = 0;
    if (!facilityText.isEmpty()) {
        const TResult<qint64> f = CardValue(facilityText);
        if (!f)
            return RError {f.error()};
        facility = f.value();
    }
    const TResult<qint64> card = CardValue(vCardNo.right(5));
    if (!card)
        return RError {card.error()};
    // The sum wraps to 32 bits and is shown signed, so a facility of 32768 or more comes out
    // negative.
    const quint32 stored = quint32(facility) * 65536u + quint32(card.value());
    return QString::number(qint32(stored));
}

TResult<QString> TConfig::MastInputCard(const QString &vCardNo) const
{
    if (vCardNo.isEmpty())
        return QStringLiteral("0");
    if (FReaderDataFormat < 0 || FReaderDataFormat > 3)
        return vCardNo;
    const TResult<qint64> value = CardValue(vCardNo);
    if (!value)
        return RError {value.error()};
    const qint64 v = value.value();
    switch (FReaderDataFormat) {
    case 0:
        return QString::number(v & 0xFFFFFF);
    case 1:
        return QString::number(v);
    case 2:
        return QString::number(v & 0xFFFF);
    default:
        break;
    }
    // Reverses format 3: the facility is bits 16..23 and the card bits 0..15, padded to five
    // digits. 8106606 gives "123" + "45678", and 65537 gives "100001". A value with both parts 0
    // shows as empty text.
    const qint64 facility = (v >> 16) & 0xFF;
    const qint64 card = v & 0xFFFF;
    if (facility == 0 && card == 0)
        return QString();
    return QString(QString::number(facility) + QStringLiteral("%1").arg(card, 5, 10, QLatin1Char('0')));
}

namespace {

// Bits of the encoder's number that a stored card number of this format keeps.
quint32 EncoderMask(int format)
{
    // Formats 0, 1 and 3 compare the low 24 bits; format 2 compares only 16.
    return format == 2 ? 0xFFFFu : 0xFFFFFFu;
}

} // namespace

QString TConfig::ShownCardFromEncoder(int encoderNo) const
{
    // The encoder's number is cut to the format's bits before display, so with format 0 an encoder
    // value of 16777217 shows as "1".
    const quint32 value = quint32(encoderNo) & EncoderMask(FReaderDataFormat);
    const TResult<QString> shown = MastInputCard(QString::number(value));
    // If formatting fails, the bare masked number is shown rather than nothing.
    return shown ? shown.value() : QString::number(value);
}

std::optional<qint64> TConfig::EncoderCardFromShown(QStringView shown) const
{
    // Blank text maps to 0, which EncoderCardMatches never takes as a match.
    const QString text = shown.trimmed().toString();
    if (text.isEmpty())
        return 0;
    const TResult<QString> stored = SaveInputCard(text);
    if (!stored)
        return std::nullopt;
    bool ok = false;
    const qint64 value = stored.value().toLongLong(&ok, 10);
    // Unparseable text and negative stored values, such as a format-3 number wrapped negative,
    // give no encoder number at all.
    if (!ok || value < 0)
        return std::nullopt;
    // Masked like the encoder's own number in ShownCardFromEncoder, so both sides of a comparison
    // carry the same bits.
    return qint64(quint32(value) & EncoderMask(FReaderDataFormat));
}

bool TConfig::EncoderCardMatches(int encoderNo, QStringView shown) const
{
    const std::optional<qint64> card = EncoderCardFromShown(shown);
    // A card 0 never matches, so an empty or zero card field cannot pass as the card on the
    // encoder.
    return card && *card != 0 && quint32(*card) == (quint32(encoderNo) & EncoderMask(FReaderDataFormat));
}

TConfig &Config()
{
    // Built on first call, which reads the file and fixes its permissions then. The reference
    // stays valid until ResetConfigForTest.
    if (!TheConfig)
        TheConfig = std::make_unique<TConfig>();
    return *TheConfig;
}

void ResetConfigForTest()
{
    // The next Config() builds a new instance and rereads the file; references taken earlier then
    // dangle.
    TheConfig.reset();
}
