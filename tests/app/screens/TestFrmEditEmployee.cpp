// The personnel editor on a throwaway database, with the reader libraries of every kind
// installed in the program folder (stand-ins for the makers' libraries, Vantid for kind 2).

#include "ScreenFixture.h"
#include "mock/readers/StandinReaders.h"

#include "UAllUser.h"
#include "UEmployee.h"
#include "UFrmEditEmployee.h"
#include "UIniFile.h"
#include "UPublicObjectGui.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>

namespace {

const QString CardId = QStringLiteral("110101199001020026");

class FrmEditEmployee : public TScreenFixture {
protected:
    void SetUp() override
    {
        TScreenFixture::SetUp();
        // Cleared so that no cached people from an earlier test carry over.
        FreeAllEmployee();
    }
    void TearDown() override
    {
        FreeAllEmployee();
        TScreenFixture::TearDown();
    }

    // Writes a run setting and reads the configuration again.
    void RunSetting(const QString &key, const QString &value)
    {
        // Writes into the RUNCONFIG section of the program folder's Config.ini; ResetConfigForTest
        // makes the next read see the value.
        TIniFile(Dir.File(QStringLiteral("Config.ini"))).WriteString(QStringLiteral("RUNCONFIG"), key, value);
        ResetConfigForTest();
    }
    // Selects which reader kind the read button uses; the tests use 0, 1 and 2.
    void ReaderKind(int kind) { ASSERT_TRUE(Config().SetChina2Reader(kind).ok()); }
    // The person stored under the code, as a fresh load of the registry finds it.
    REmpData Reloaded(const QString &code)
    {
        // Drops the cache so the lookup reads the database; an unknown code comes back with
        // EmployeeID 0.
        FreeAllEmployee();
        return AllEmployee().GeREmpDataByCode(code);
    }
    QImage StoredPhoto(const QString &code)
    {
        const REmpData person = Reloaded(code);
        return AllEmployee().ShowEmpPhotoX(person);
    }
    // A stored person with everything the dialog does not show filled.
    REmpData StoredPerson()
    {
        // Fills fields the dialog never shows (email, car, department, job, card number, blacklist
        // flag) so the edit test can show they survive. The card number goes through
        // EditEmpCardAcs and the blacklist flag through SetBlack, both after AddEmployee has
        // assigned the ID.
        REmpData d;
        d.Emp.EmployeeCode = QStringLiteral("A001");
        d.Emp.EmployeeName = QStringLiteral("王五");
        d.Emp.CardNo = QStringLiteral("123456");
        d.Emp.Email = QStringLiteral("wang@example.cn");
        d.Emp.Car = QStringLiteral("京A12345");
        d.Emp.DeptID = 3;
        d.Emp.JobID = 4;
        d.Emp.Sex = true;
        d.Emp.Birthday = QDateTime(QDate(1980, 5, 6), QTime(0, 0));
        EXPECT_TRUE(AllEmployee().AddEmployee(d));
        d.Emp.CardNo = QStringLiteral("123456");
        EXPECT_TRUE(AllEmployee().EditEmpCardAcs(d, false));
        EXPECT_TRUE(AllEmployee().SetBlack(d, true));
        return Reloaded(QStringLiteral("A001"));
    }
    static bool Submit(TFrmEditEmployee &dlg)
    {
        // OK either accepts and closes, or is refused and leaves the dialog open.
        dlg.BitBtn_OK->click();
        return dlg.result() == QDialog::Accepted;
    }
    static QImage Picture(QColor colour)
    {
        // A single-colour RGB32 picture, so a pixel check shows which photo the dialog holds.
        QImage image(60, 80, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    }

    TStandinReaders Standins {Dir.Path()};
};

TEST_F(FrmEditEmployee, EditKeepsWhatItDoesNotShowAndAddCarriesNothing)
{
    const REmpData before = StoredPerson();
    ASSERT_GT(before.Emp.EmployeeID, 0);
    // One dialog is reused, and each show() loads the controls from Employee.
    TFrmEditEmployee dlg;
    dlg.Employee = before;
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("编辑人员资料"));
    EXPECT_EQ(dlg.Edit_Name->text(), QStringLiteral("王五"));
    EXPECT_EQ(dlg.CBox_Sex->currentText(), QStringLiteral("女"));
    EXPECT_EQ(dlg.PT_Birthday->date(), QDate(1980, 5, 6));
    dlg.Edit_Name->setText(QStringLiteral("王六"));
    // OK stores the edit, in which only the name changed.
    ASSERT_TRUE(Submit(dlg));
    EXPECT_EQ(dlg.Employee.Emp.EmployeeName, QStringLiteral("王六"));

    const REmpData after = Reloaded(QStringLiteral("A001"));
    EXPECT_EQ(after.Emp.EmployeeName, QStringLiteral("王六"));
    // Everything the dialog does not show is kept from the stored record.
    EXPECT_EQ(after.Emp.CardNo, before.Emp.CardNo);
    EXPECT_EQ(after.Emp.Email, before.Emp.Email);
    EXPECT_EQ(after.Emp.Car, before.Emp.Car);
    EXPECT_EQ(after.Emp.DeptID, 3);
    EXPECT_EQ(after.Emp.JobID, 4);
    EXPECT_EQ(after.Emp.AccessID, before.Emp.AccessID);
    EXPECT_EQ(after.Emp.AcsString, before.Emp.AcsString);
    EXPECT_TRUE(after.Emp.isBlackCard);

    // The caller hands an empty record for a new person: nothing of the last one comes along.
    dlg.Employee = REmpData();
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("新增人员"));
    EXPECT_TRUE(dlg.Edit_Name->text().isEmpty());
    EXPECT_EQ(dlg.CBox_Sex->currentText(), QStringLiteral("女")); // kept from the last showing
    dlg.Edit_Code->setText(QStringLiteral("B001"));
    ASSERT_TRUE(Submit(dlg));
    EXPECT_GT(dlg.Employee.Emp.EmployeeID, before.Emp.EmployeeID);
    const REmpData added = Reloaded(QStringLiteral("B001"));
    EXPECT_EQ(added.Emp.EmployeeID, dlg.Employee.Emp.EmployeeID);
    // The new person gets none of the last one's card number, email, car, department or blacklist
    // flag. Sex stays true, as the combo kept it.
    EXPECT_NE(added.Emp.CardNo, before.Emp.CardNo);
    EXPECT_TRUE(added.Emp.Email.isEmpty());
    EXPECT_TRUE(added.Emp.Car.isEmpty());
    EXPECT_EQ(added.Emp.DeptID, 0);
    EXPECT_FALSE(added.Emp.isBlackCard);
    EXPECT_TRUE(added.Emp.Sex);
}

TEST_F(FrmEditEmployee, StoringTrimsAndRefuses)
{
    TFrmEditEmployee dlg;
    dlg.show();
    // A personnel number of blanks is refused with its name; the dialog stays open.
    dlg.Edit_Code->setText(QStringLiteral("   "));
    EXPECT_FALSE(Submit(dlg));
    ASSERT_EQ(Msgs.Records.size(), 1);
    EXPECT_EQ(Msgs.Records[0], (RRecordedMessage {RRecordedMessage::Error, QStringLiteral("编号")}));
    EXPECT_TRUE(dlg.isVisible());

    // Each edit gets its own object name padded with blanks and a tab, so the stored fields show
    // both the trimming and which edit feeds which field, for example Edit_Address into Home.
    const QList<QLineEdit *> edits
        = {dlg.Edit_Code, dlg.Edit_Name, dlg.Edit_Phone, dlg.Edit_PersonCode, dlg.EditNote1,
           dlg.EditNote2, dlg.EditNote3, dlg.EditNote4,  dlg.Edit_Address};
    for (QLineEdit *e : edits)
        e->setText(QStringLiteral("  ") + e->objectName() + QStringLiteral(" \t"));
    // Times of day are dropped, so both dates are stored at midnight.
    dlg.PT_Birthday->setDateTime(QDateTime(QDate(1991, 3, 4), QTime(14, 35, 20)));
    dlg.PT_RegDate->setDateTime(QDateTime(QDate(2024, 7, 8), QTime(9, 1)));
    // findData(0) picks the entry for sex false.
    dlg.CBox_Sex->setCurrentIndex(dlg.CBox_Sex->findData(0));
    Msgs.Clear();
    ASSERT_TRUE(Submit(dlg));
    EXPECT_TRUE(Msgs.Records.isEmpty());

    const REmployee e = Reloaded(QStringLiteral("Edit_Code")).Emp;
    ASSERT_GT(e.EmployeeID, 0);
    EXPECT_EQ(e.EmployeeName, QStringLiteral("Edit_Name"));
    EXPECT_EQ(e.Phone, QStringLiteral("Edit_Phone"));
    EXPECT_EQ(e.PersonCode, QStringLiteral("Edit_PersonCode"));
    EXPECT_EQ(e.Note1, QStringLiteral("EditNote1"));
    EXPECT_EQ(e.note2, QStringLiteral("EditNote2"));
    EXPECT_EQ(e.note3, QStringLiteral("EditNote3"));
    EXPECT_EQ(e.note4, QStringLiteral("EditNote4"));
    EXPECT_EQ(e.Home, QStringLiteral("Edit_Address"));
    EXPECT_EQ(e.Birthday, QDateTime(QDate(1991, 3, 4), QTime(0, 0)));
    EXPECT_EQ(e.RegDate, QDateTime(QDate(2024, 7, 8), QTime(0, 0)));
    EXPECT_FALSE(e.Sex);

    // Another person's number is refused by the registry's check.
    dlg.Employee = REmpData();
    dlg.show();
    // The padded code trims to the one just stored, so the registry refuses it.
    dlg.Edit_Code->setText(QStringLiteral(" Edit_Code "));
    Msgs.Clear();
    EXPECT_FALSE(Submit(dlg));
    ASSERT_EQ(Msgs.Records.size(), 1);
    EXPECT_EQ(Msgs.Records[0].text, QStringLiteral("该工号已经被使用了!"));
}

// Reading a card fills the controls, whatever the kind; gender codes the sex list has no
// text for select nothing, and then OK asks for the sex.
TEST_F(FrmEditEmployee, ReadCardFillsTheControls)
{
    // CodeFrmID 1 lets a read fill the personnel number.
    RunSetting(QStringLiteral("CodeFrmID"), QStringLiteral("1"));
    struct RCase {
        int Kind;
        QString Gender;
        QString Sex; // empty: no selection
    };
    // Gender 2 gives 女 and 1 gives 男. Kinds 0 and 2 select nothing for other codes, while kind 1
    // shows 女 for 9.
    const RCase cases[] = {
        {0, QStringLiteral("2"), QStringLiteral("女")},
        {0, QStringLiteral("1"), QStringLiteral("男")},
        {0, QStringLiteral("9"), QString()},
        {0, QStringLiteral("0"), QString()},
        {1, QStringLiteral("2"), QStringLiteral("女")},
        {1, QStringLiteral("9"), QStringLiteral("女")},
        {2, QStringLiteral("2"), QStringLiteral("女")},
        {2, QStringLiteral("9"), QString()},
    };
    TFrmEditEmployee dlg;
    for (const RCase &c : cases) {
        SCOPED_TRACE(c.Kind);
        SCOPED_TRACE(c.Gender.toStdString());
        ReaderKind(c.Kind);
        Standins.Scenario(TStandinReaders::Card(c.Gender));
        Standins.VantidScenario(TStandinReaders::Card(c.Gender));
        dlg.Employee = REmpData();
        dlg.show();
        ASSERT_TRUE(dlg.Button2China->isVisible());
        dlg.Button2China->click();
        // An empty state label means the read succeeded.
        EXPECT_TRUE(dlg.Label_ReaderState->text().isEmpty());
        EXPECT_EQ(dlg.Edit_Name->text(), QStringLiteral("张小红"));
        EXPECT_EQ(dlg.CBox_Sex->currentText(), c.Sex);
        EXPECT_EQ(dlg.Edit_PersonCode->text(), QStringLiteral("ID") + CardId);
        EXPECT_EQ(dlg.Edit_Code->text(), CardId);
        EXPECT_EQ(dlg.Edit_Address->text(), QStringLiteral("北京市东城区示例路1号"));
        EXPECT_EQ(dlg.PT_Birthday->date(), QDate(1990, 1, 2));
        EXPECT_EQ(dlg.EditNote4->text(), QStringLiteral("汉族"));
        EXPECT_FALSE(dlg.ImageEmp->Picture().isNull());
        // The card photo is shown and flagged for storing.
        EXPECT_TRUE(dlg.PhotoChang);
        if (c.Sex.isEmpty()) {
            Msgs.Clear();
            EXPECT_FALSE(Submit(dlg));
            ASSERT_EQ(Msgs.Records.size(), 1);
            EXPECT_EQ(Msgs.Records[0].text, QStringLiteral("请选择性别!"));
        }
        // reject closes the dialog so the next show() starts from an empty record.
        dlg.reject();
    }

    // A personnel number already typed stays.
    ReaderKind(0);
    Standins.Scenario(TStandinReaders::Card(QStringLiteral("1")));
    dlg.Employee = REmpData();
    dlg.show();
    // A number typed by hand is not overwritten by the card's.
    dlg.Edit_Code->setText(QStringLiteral("K7"));
    dlg.Button2China->click();
    EXPECT_EQ(dlg.Edit_Code->text(), QStringLiteral("K7"));
    // Without CodeFrmID the number is never filled.
    RunSetting(QStringLiteral("CodeFrmID"), QStringLiteral("0"));
    // Showing again reloads the dialog under the new setting.
    dlg.hide();
    dlg.show();
    dlg.Button2China->click();
    EXPECT_TRUE(dlg.Edit_Code->text().isEmpty());

    // A photo file that is no picture: the texts come, the photo stays, the file is named.
    Standins.Scenario(TStandinReaders::Card(QStringLiteral("1")) + QStringLiteral("photo=broken\n"));
    dlg.hide();
    dlg.show();
    dlg.ImageEmp->SetPicture(Picture(Qt::green));
    Msgs.Clear();
    dlg.Button2China->click();
    EXPECT_EQ(dlg.Edit_Name->text(), QStringLiteral("张小红"));
    EXPECT_EQ(dlg.ImageEmp->Picture().pixel(1, 1), qRgb(0, 255, 0));
    EXPECT_FALSE(dlg.PhotoChang);
    ASSERT_EQ(Msgs.Records.size(), 1);
    EXPECT_EQ(Msgs.Records[0].kind, RRecordedMessage::Error);
    EXPECT_TRUE(Msgs.Records[0].text.startsWith(QStringLiteral("读取身份证相片出现错误: ")));
    EXPECT_TRUE(Msgs.Records[0].text.contains(QStringLiteral("photo.bmp")));
}

// A read that fails leaves every control as it was; a reader that cannot be used says why.
TEST_F(FrmEditEmployee, FailedReadsLeaveTheForm)
{
    struct RCase {
        int Kind;
        QString Scenario;
        QString VantidScenario;
        QString State;
    };
    // Kinds 0 and 2 report an unconnected reader in the state label. The other rows fail with an
    // empty label and no box.
    const RCase cases[] = {
        {0, QStringLiteral("reader=0\n"), QString(), QStringLiteral("读卡器未连接")},
        {0, QStringLiteral("reader=1\ncard_after=-1\n"), QString(), QString()},
        {1, TStandinReaders::Card(QStringLiteral("1")) + QStringLiteral("text=short\n"), QString(),
         QString()},
        {2, QString(), QStringLiteral("port=0\n"), QStringLiteral("读卡器未连接")},
        {2, QString(), QStringLiteral("port=1001\ncard=0\n"), QString()},
    };
    TFrmEditEmployee dlg;
    dlg.show();
    // The name and the green picture are set once, and every failed read must leave them as they
    // are.
    dlg.Edit_Name->setText(QStringLiteral("原名"));
    dlg.ImageEmp->SetPicture(Picture(Qt::green));
    for (const RCase &c : cases) {
        ReaderKind(c.Kind);
        Standins.Scenario(c.Scenario);
        Standins.VantidScenario(c.VantidScenario);
        dlg.Button2China->click();
        EXPECT_EQ(dlg.Label_ReaderState->text(), c.State) << c.Kind;
        EXPECT_EQ(dlg.Edit_Name->text(), QStringLiteral("原名"));
        EXPECT_TRUE(dlg.Edit_PersonCode->text().isEmpty());
        EXPECT_EQ(dlg.ImageEmp->Picture().pixel(1, 1), qRgb(0, 255, 0));
        EXPECT_FALSE(dlg.PhotoChang);
        EXPECT_TRUE(Msgs.Records.isEmpty());
    }

    // A library that is not there names the file to install.
    TTempProgramDir empty;
    TStandinReaders none(empty.Path(), TStandinReaders::Nations);
    dlg.Button2China->click();
    EXPECT_EQ(dlg.Label_ReaderState->text(),
              QStringLiteral("读卡器驱动未能加载：ChinaReader/Samcoins/libSynIDCardAPI.so"));
    EXPECT_EQ(dlg.Edit_Name->text(), QStringLiteral("原名"));
}

TEST_F(FrmEditEmployee, ReadButtonOnlyInTheFirstLanguage)
{
    TFrmEditEmployee dlg;
    dlg.show();
    EXPECT_TRUE(dlg.Button2China->isVisible());
    EXPECT_TRUE(dlg.ButtonReaderSet->isVisible());

    // ShowChinaReader 0 hides both reader buttons at the next show.
    RunSetting(QStringLiteral("ShowChinaReader"), QStringLiteral("0"));
    dlg.hide();
    dlg.show();
    EXPECT_FALSE(dlg.Button2China->isVisible());
    EXPECT_FALSE(dlg.ButtonReaderSet->isVisible());

    RunSetting(QStringLiteral("ShowChinaReader"), QStringLiteral("1"));
    // Language 1 hides them even with the setting on.
    ASSERT_TRUE(SetLanguage(1).ok());
    dlg.hide();
    dlg.show();
    EXPECT_FALSE(dlg.Button2China->isVisible());
    EXPECT_FALSE(dlg.ButtonReaderSet->isVisible());
    // Nor does a read happen in another language.
    Standins.VantidScenario(TStandinReaders::Card(QStringLiteral("1")));
    ReaderKind(2);
    // Calling the slot directly still reads nothing outside the first language.
    dlg.Button2ChinaClick();
    EXPECT_TRUE(dlg.Edit_Name->text().isEmpty());
}

TEST_F(FrmEditEmployee, PhotoCommands)
{
    TFrmEditEmployee dlg;
    dlg.show();
    QClipboard *clipboard = QApplication::clipboard();

    // Text on the clipboard: nothing changes.
    clipboard->setText(QStringLiteral("不是图片"));
    dlg.Buttonpast->click();
    EXPECT_TRUE(dlg.ImageEmp->Picture().isNull());
    EXPECT_FALSE(dlg.PhotoChang);

    // The paste menu entry takes the clipboard image and flags it.
    clipboard->setImage(Picture(Qt::blue));
    dlg.N_past->trigger();
    ASSERT_FALSE(dlg.ImageEmp->Picture().isNull());
    EXPECT_TRUE(dlg.PhotoChang);

    // Copying hands the shown photo over.
    dlg.ImageEmp->SetPicture(Picture(Qt::red));
    clipboard->clear();
    dlg.N_Copy->trigger();
    EXPECT_EQ(clipboard->image().pixel(2, 2), qRgb(255, 0, 0));

    // A file that is no picture: a message, the photo and the flag stay.
    dlg.PhotoChang = false;
    const QString broken = Dir.File(QStringLiteral("broken.jpg"));
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a jpeg");
    f.close();
    // The fixture's file dialog returns this path and records the filters offered, only the JPG
    // one.
    Dialogs.setNextFileName(broken);
    dlg.ButtonFile->click();
    ASSERT_EQ(Msgs.Records.size(), 1);
    EXPECT_EQ(Msgs.Records[0],
              (RRecordedMessage {RRecordedMessage::Error, QStringLiteral("打开图片文件出现错误!")}));
    EXPECT_EQ(dlg.ImageEmp->Picture().pixel(2, 2), qRgb(255, 0, 0));
    EXPECT_FALSE(dlg.PhotoChang);
    EXPECT_EQ(Dialogs.Filters, QStringList({QStringLiteral("JPG Image File (*.jpg)")}));

    const QString good = Dir.File(QStringLiteral("good.jpg"));
    ASSERT_TRUE(Picture(Qt::yellow).save(good, "JPEG"));
    Dialogs.setNextFileName(good);
    dlg.N_Select->trigger();
    // A valid JPEG loads, keeping its format as jpeg.
    EXPECT_EQ(dlg.ImageEmp->Format(), QByteArray("jpeg"));
    EXPECT_TRUE(dlg.PhotoChang);

    // Stored with the person; removed again on the next edit.
    dlg.Edit_Code->setText(QStringLiteral("P1"));
    // Submitting stores the photo together with the new person P1.
    ASSERT_TRUE(Submit(dlg));
    EXPECT_FALSE(StoredPhoto(QStringLiteral("P1")).isNull());
    const REmpData stored = Reloaded(QStringLiteral("P1"));

    // A person with a stored photo shows it unflagged; Delete clears it, and OK then removes the
    // stored one.
    dlg.Employee = stored;
    dlg.show();
    EXPECT_FALSE(dlg.ImageEmp->Picture().isNull());
    EXPECT_FALSE(dlg.PhotoChang);
    dlg.N_Delete->trigger();
    EXPECT_TRUE(dlg.ImageEmp->Picture().isNull());
    ASSERT_TRUE(Submit(dlg));
    EXPECT_TRUE(StoredPhoto(QStringLiteral("P1")).isNull());

    // An edit that does not touch the photo leaves the stored one alone.
    dlg.Employee = Reloaded(QStringLiteral("P1"));
    // A photo is stored directly in the registry; OK without touching the photo must leave it in
    // place.
    ASSERT_TRUE(AllEmployee().EditEmpPhotox(dlg.Employee, Picture(Qt::cyan)));
    dlg.show();
    ASSERT_TRUE(Submit(dlg));
    EXPECT_FALSE(StoredPhoto(QStringLiteral("P1")).isNull());
}

// One card of each kind, read, stored and found again after a reload of the registry.
TEST_F(FrmEditEmployee, CardOfEachKindEndToEnd)
{
    TFrmEditEmployee dlg;
    for (int kind = 0; kind <= 2; ++kind) {
        SCOPED_TRACE(kind);
        ReaderKind(kind);
        // Gender code 2 on every kind, stored as Sex true.
        Standins.Scenario(TStandinReaders::Card(QStringLiteral("2")));
        Standins.VantidScenario(TStandinReaders::Card(QStringLiteral("2")));
        dlg.Employee = REmpData();
        dlg.show();
        dlg.Button2China->click();
        const QString code = QStringLiteral("K") + QString::number(kind);
        dlg.Edit_Code->setText(code);
        ASSERT_TRUE(Submit(dlg));

        const REmpData stored = Reloaded(code);
        ASSERT_GT(stored.Emp.EmployeeID, 0);
        EXPECT_EQ(stored.Emp.EmployeeName, QStringLiteral("张小红"));
        EXPECT_EQ(stored.Emp.PersonCode, QStringLiteral("ID") + CardId);
        EXPECT_EQ(stored.Emp.Birthday, QDateTime(QDate(1990, 1, 2), QTime(0, 0)));
        EXPECT_TRUE(stored.Emp.Sex);
        EXPECT_EQ(stored.Emp.note4, QStringLiteral("汉族"));
        const QImage photo = StoredPhoto(code);
        ASSERT_FALSE(photo.isNull());
        // Whichever kind read it, the stored photo comes back at 102 by 126.
        EXPECT_EQ(photo.size(), QSize(102, 126));
    }
}

// OK is the editor's one command that asks for a right: refused without it and while the
// system is locked, and then nothing is stored.
TEST_F(FrmEditEmployee, RightsOfTheCommands)
{
    const REmpData person = StoredPerson();
    struct RCase {
        bool Edit;
        bool Locked;
    };
    TFrmEditEmployee dlg;
    // A new and an edited person, each refused once for a missing right and once by the lock.
    for (const RCase &c :
         {RCase {false, false}, RCase {true, false}, RCase {false, true}, RCase {true, true}}) {
        SCOPED_TRACE(c.Edit);
        SCOPED_TRACE(c.Locked);
        dlg.Employee = c.Edit ? person : REmpData();
        dlg.show();
        dlg.Edit_Code->setText(c.Edit ? QStringLiteral("A001") : QStringLiteral("N1"));
        dlg.Edit_Name->setText(QStringLiteral("改过"));
        Msgs.Clear();
        RightsAsked.clear();
        if (c.Locked) {
            // The lock case swaps in the real check. Afterwards the recording check is restored
            // for the next round.
            SetFormPowrCheckForTest({}); // the real check with its lock test
            LoginUser()->SetLock(true);
        } else {
            // Without the lock, Allow false makes the fixture's check refuse EditEmployee.
            Allow = false;
        }
        EXPECT_FALSE(Submit(dlg));
        if (c.Locked) {
            ASSERT_EQ(Msgs.Records.size(), 1);
            EXPECT_EQ(Msgs.Records[0].text, QStringLiteral("系统被锁定!"));
            LoginUser()->SetLock(false);
            SetFormPowrCheckForTest([this](const QString &key) {
                RightsAsked << key;
                return Allow;
            });
        } else {
            EXPECT_EQ(RightsAsked, QStringList({QStringLiteral("EditEmployee")}));
            Allow = true;
        }
        // Neither the edit of A001 nor the new N1 reached the database.
        EXPECT_EQ(Reloaded(QStringLiteral("A001")).Emp.EmployeeName, QStringLiteral("王五"));
        EXPECT_EQ(Reloaded(QStringLiteral("N1")).Emp.EmployeeID, 0);
        dlg.reject();
    }
}

} // namespace
