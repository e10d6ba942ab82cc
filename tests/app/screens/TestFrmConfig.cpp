// The options dialog against a temporary Config.ini: what OK writes, what closing writes
// (nothing), the photo-storage controls and the colour samples.

#include "ScreenFixture.h"
#include "UAllConfig.h"
#include "UFrmConfig.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

namespace {

class FrmConfig : public TScreenFixture {
protected:
    // Path of Config.ini inside the fixture's temporary directory; CloseWritesNothing compares its
    // bytes before and after the dialog.
    QString IniFile() const { return Dir.File(QStringLiteral("Config.ini")); }
    // Config.ini as the next start reads it.
    static const TConfig &Reread()
    {
        // Resetting first makes Config() load the file again, so the values checked come from what
        // was written and not from the object the dialog changed in memory.
        ResetConfigForTest();
        return Config();
    }
};

TEST_F(FrmConfig, OkSavesEveryPageAndADelayThatIsNoNumberSavesFive)
{
    // Taken before the dialog opens so that, after the reread, samples that were never clicked can
    // be shown to keep their earlier values.
    const TColor logText = Config().LogRecColor().ColorBefore;
    const TColor outTimeText = Config().EmpBeforeColor().OutTimeEmpColor;
    TFrmConfig dlg;
    dlg.show();
    EXPECT_EQ(dlg.PageControl->count(), 3);
    EXPECT_EQ(dlg.PageControl->currentIndex(), 0);
    EXPECT_EQ(dlg.Edit_Delay->maxLength(), 2);
    EXPECT_EQ(dlg.Edit_Delay->text(), QStringLiteral("5"));
    EXPECT_EQ(dlg.SpinBox_BackupKeep->value(), 7);
    // The change-access sample is part of the dialog but stays hidden.
    EXPECT_FALSE(dlg.Sample_ChangeAccess->isVisibleTo(&dlg));

    dlg.CheckBox_AutoLogin->setChecked(true);
    // "ab" is no number, so OK stores the default: BeforeAutoLogin reads back as 5.
    dlg.Edit_Delay->setText(QStringLiteral("ab"));
    dlg.SpinBox_BackupKeep->setValue(3);
    // findData picks the entry whose item data is 2, which need not be the entry at index 2.
    dlg.CBox_StartForm->setCurrentIndex(dlg.CBox_StartForm->findData(2));
    // Queues the colour that the next colour dialog returns; the click below takes it.
    Dialogs.setNextColor(QColor(0x11, 0x22, 0x33));
    dlg.Sample_LogErr->Button_Fore->click();
    Dialogs.setNextColor(QColor(0xFF, 0xEE, 0xDD));
    dlg.Sample_Disable->Button_Back->click();
    // No colour is queued for this click, so the dialog reports a cancel and the sample keeps its
    // value.
    dlg.Sample_OutTime->Button_Fore->click(); // cancelled: nothing changes
    // Save type 1 keeps the file-name list and the folder enabled, so the next two settings can be
    // made.
    dlg.CBox_SaveType->setCurrentIndex(1);
    dlg.CBox_FileName->setCurrentIndex(3);
    // The folder button fills Edit_PhotoDir from the queued folder.
    Dialogs.setNextFolder(Dir.File(QStringLiteral("photos")));
    dlg.Button_PhotoDir->click();
    EXPECT_EQ(dlg.Edit_PhotoDir->text(), Dir.File(QStringLiteral("photos")));
    dlg.BitBtn_OK->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // A successful OK shows no message.
    EXPECT_TRUE(Msgs.Records.isEmpty());

    const TConfig &cfg = Reread();
    EXPECT_TRUE(cfg.RunConfig().AutoLogin);
    EXPECT_EQ(cfg.RunConfig().BeforeAutoLogin, 5);
    EXPECT_EQ(cfg.RunConfig().BackupKeep, 3);
    EXPECT_EQ(cfg.StartForm(), 2);
    // The colour is stored with red in the low byte: 0x11, 0x22, 0x33 becomes 0x332211.
    EXPECT_EQ(cfg.LogErrRecColor().ColorBefore, 0x332211);
    EXPECT_EQ(cfg.LogRecColor().ColorBefore, logText); // untouched samples keep what was there
    // 0xFF, 0xEE, 0xDD is stored as 0xDDEEFF by the same byte order.
    EXPECT_EQ(cfg.EmpColor().DisableEmpColor, 0xDDEEFF);
    EXPECT_EQ(cfg.EmpBeforeColor().OutTimeEmpColor, outTimeText);
    EXPECT_EQ(cfg.EmpPhotoDir().SaveType, 1);
    EXPECT_EQ(cfg.EmpPhotoDir().FileNameType, 3);
    EXPECT_EQ(cfg.EmpPhotoDir().FileDir, Dir.File(QStringLiteral("photos")));

    // The next showing loads what was saved.
    Dir.Reset();
    // The same dialog object is shown again, and showing reloads its controls from Config.
    dlg.show();
    EXPECT_EQ(dlg.CBox_StartForm->currentData().toInt(), 2);
    EXPECT_EQ(dlg.Sample_Disable->Back(), 0xDDEEFF);
    // The panel shows the stored value converted back: 0xDDEEFF becomes QColor(0xFF, 0xEE, 0xDD).
    EXPECT_EQ(dlg.Sample_Disable->Panel->palette().color(QPalette::Window), QColor(0xFF, 0xEE, 0xDD));
}

TEST_F(FrmConfig, DatabaseStorageGreysTheFileNameAndFolder)
{
    TFrmConfig dlg;
    dlg.show();
    EXPECT_EQ(dlg.CBox_SaveType->currentIndex(), 0);
    struct RCase {
        int SaveType;
        bool Files;
    };
    // Going 1, 0, 1 checks that the controls are enabled again after being greyed out, and not
    // only on first showing.
    for (const RCase c : {RCase {1, true}, RCase {0, false}, RCase {1, true}}) {
        dlg.CBox_SaveType->setCurrentIndex(c.SaveType);
        EXPECT_EQ(dlg.CBox_FileName->isEnabled(), c.Files);
        EXPECT_EQ(dlg.Edit_PhotoDir->isEnabled(), c.Files);
        EXPECT_EQ(dlg.Button_PhotoDir->isEnabled(), c.Files);
    }
}

TEST_F(FrmConfig, CloseWritesNothing)
{
    const QByteArray before = ReadAll(IniFile());
    TFrmConfig dlg;
    dlg.show();
    dlg.CheckBox_AutoLogin->setChecked(true);
    dlg.Edit_Delay->setText(QStringLiteral("9"));
    dlg.CBox_SaveType->setCurrentIndex(1);
    Dialogs.setNextColor(Qt::red);
    dlg.Sample_Log->Button_Back->click();
    dlg.BitBtn_Cancel->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(ReadAll(IniFile()), before);
    // Cancel leaves the configuration in memory unchanged as well as the file.
    EXPECT_FALSE(Config().RunConfig().AutoLogin);
}

} // namespace
