#pragma once
// TConfig: the one in-memory copy of Config.ini. Values are read once when the instance is
// created; assigning a property changes the field and writes its keys to the file at once.

#include "UIniFile.h"
#include "UResult.h"

#include <QString>

#include <optional>

#include <cstdint>

// A colour in the Windows encoding: 0x00BBGGRR, or high byte 0xFF for a system colour.
using TColor = std::int32_t;

struct RSoftware {
    QString SoftwareName;
    QString ver;
};

struct RRunConfig {
    QString LastLoginUser;
    bool AutoLogin = false;
    int BeforeAutoLogin = 5; // seconds
    int FormStypeIndex = 0;
    QString PhotoFileDir;
    bool ShowChinaReader = true;
    bool OnlyOneLang = false;
    bool LargeImage = false;
    bool CodeFrmID = false;
    int AutoLockMinutes = 0; // the workstation locks after so many idle minutes; 0: never
    int BackupKeep = 7; // daily copies of the local database kept; 0: none are made
};

struct REmpColor {
    TColor DisableEmpColor = 0;
    TColor EmpLeaveColor = 0;
    TColor OutTimeEmpColor = 0;
    TColor ChangeEmpCardColor = 0;
    TColor NoAccessEmpColor = 0;
    TColor ChangeEmpAccessColor = 0;
    TColor NoKQEmpColor = 0;
};

struct RShowColor {
    TColor ColorBefore = 0; // text
    TColor ColoerBack = 0; // background
};

struct RConfigColor {
    TColor ControlDisable = 0;
    TColor FontControlDisable = 0;
    TColor ColorWeek6 = 0;
    TColor ColorWeek7 = 0;
};

struct REmpPhotoDir {
    std::uint8_t SaveType = 0; // 0 photos in the database, 1 photo files in FileDir
    std::uint8_t FileNameType = 1; // 0 to 4, see the options screen
    QString FileDir;
};

class TConfig {
public:
    TConfig(); // reads <data folder>Config.ini; a missing file gives every default

    const QString &ExePath() const { return FExePath; }
    int ICSector() const { return FICSector; }
    // The site-wide default master-card password; kept for sites that rely on it, never
    // shown (the password box starts empty) and never written by the program.
    const QString &MasterCardPassword() const { return FMasterCardPassword; }

    const RRunConfig &RunConfig() const { return FRunConfig; }
    const REmpPhotoDir &EmpPhotoDir() const { return FEmpPhotoDir; }
    const REmpColor &EmpColor() const { return FEmpColor; }
    const REmpColor &EmpBeforeColor() const { return FEmpBeforeColor; }
    TColor ColorLineSelect() const { return FColorLineSelect; }
    const RConfigColor &ConfigColor() const { return FConfigColor; }
    const RShowColor &LogRecColor() const { return FLogRecColor; }
    const RShowColor &LogErrRecColor() const { return FLogErrRecColor; }
    int ReaderDataFormat() const { return FReaderDataFormat; }
    int StartForm() const { return FStartForm; }
    const RSoftware &Software() const { return FSoftware; }
    int China2Port() const { return FChina2Port; }
    int China2Reader() const { return FChina2Reader; }

    // Each setter changes the field first, then writes its keys; a refused write is returned
    // (naming the file) with the field already changed.
    TStatus SetRunConfig(const RRunConfig &value);
    TStatus SetEmpPhotoDir(const REmpPhotoDir &value);
    TStatus SetEmpColor(const REmpColor &value);
    TStatus SetEmpBeforeColor(const REmpColor &value);
    TStatus SetColorLineSelect(TColor value);
    TStatus SetConfigColor(const RConfigColor &value);
    TStatus SetLogRecColor(const RShowColor &value);
    TStatus SetLogErrRecColor(const RShowColor &value);
    TStatus SetReaderDataFormat(int value);
    TStatus SetStartForm(int value);
    TStatus SetSoftware(const RSoftware &value);
    TStatus SetChina2Port(int value);
    TStatus SetChina2Reader(int value);
    // Writes [RUNCONFIG] BackupKeep (negative counts as 0).
    TStatus SetBackupKeep(int value);

    // Card number typed by a user -> text to store, and stored -> text to show, by
    // ReaderDataFormat. Text that is not an integer (formats 0 to 3) is an error value.
    TResult<QString> SaveInputCard(const QString &vCardNo) const;
    TResult<QString> MastInputCard(const QString &vCardNo) const;

    // The encoder reads 24 bits of a card's serial; the site keeps card numbers in its own
    // format. These three are the one place where the two forms meet.
    // The card number as shown for the number the encoder read.
    QString ShownCardFromEncoder(int encoderNo) const;
    // The number the encoder reads from the card whose number is shown as this text (the
    // number a blacklist card carries): 0 for none, nullopt for text that is no card number.
    // Format 2 keeps only 16 bits: the upper 8 are unknown and come back 0.
    std::optional<qint64> EncoderCardFromShown(QStringView shown) const;
    // Whether the card the encoder read is the one shown as this text (none matches no card).
    bool EncoderCardMatches(int encoderNo, QStringView shown) const;

    // The Windows major version the style code asks about; 6 keeps owner-drawn menus off.
    static int GetOSVer() { return 6; }

    const TIniFile &IniFile() const { return FINIFile; }

private:
    TStatus WriteColors(const QString &section, const QString &prefix, const REmpColor &value);

    TIniFile FINIFile;
    QString FExePath;
    RSoftware FSoftware;
    REmpColor FEmpColor;
    REmpColor FEmpBeforeColor;
    RRunConfig FRunConfig;
    RShowColor FLogRecColor;
    RShowColor FLogErrRecColor;
    int FReaderDataFormat = 0;
    int FStartForm = 0;
    RConfigColor FConfigColor;
    TColor FColorLineSelect = 0;
    REmpPhotoDir FEmpPhotoDir;
    int FChina2Port = 0;
    int FChina2Reader = 0;
    int FICSector = 4;
    QString FMasterCardPassword;
};

TConfig &Config();

// Drops the instance so the next Config() reads Config.ini from DataDir() again.
void ResetConfigForTest();
