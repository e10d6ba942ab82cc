// The controller list and the controller dialog on a throwaway database.

#include "ScreenFixture.h"
#include "UAllControl.h"
#include "UAllLanguage.h"
#include "UFrmControl.h"
#include "UFrmEditControl.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

namespace {

// Builds a controller record; isST is the flag that the tests treat as an elevator.
RICControl Controller(const QString &name, const QString &serial, int address, bool elevator)
{
    RICControl c;
    c.ControlName = name;
    c.SerialNo = serial;
    c.Address = address;
    c.isST = elevator;
    return c;
}

class FrmControl : public TScreenFixture {
protected:
    // Stores the controller and reloads the list, so the screen shown afterwards sees it; the
    // ASSERT leaves only this helper, not the test.
    void Add(const QString &name, const QString &serial, int address, bool elevator)
    {
        RICControl c = Controller(name, serial, address, elevator);
        ASSERT_TRUE(AllControl().AddControl(c));
        AllControl().InitAllData();
    }
    // Reads one column's text for every top-level row in display order; NoNode as the parent
    // selects the top level.
    QStringList Column(TFrmControl &frm, int column)
    {
        QStringList out;
        TListTreeModel *m = frm.MVTV->ListModel();
        for (int row = 0; row < m->TopLevelCount(); ++row)
            out << m->CellText(m->Child(TListTreeModel::NoNode, row), column);
        return out;
    }
    // Fills the dialog and presses OK; true when it closed with OK.
    static bool Submit(TFrmEditControl &dlg, const QString &name, const QString &serial,
                       const QString &address, bool elevator = false)
    {
        // All four fields are set on each call, so nothing carries over from an earlier case.
        dlg.Edit_Name->setText(name);
        dlg.Edit_Serial->setText(serial);
        dlg.EditAddress->setText(address);
        dlg.CheckBox_isST->setChecked(elevator);
        dlg.BitBtn_OK->click();
        return dlg.result() == QDialog::Accepted;
    }
};

TEST_F(FrmControl, DialogValidatesAndStores)
{
    TFrmEditControl dlg;
    // A ControlID of 0 opens the dialog for an addition, which sets the title and the default
    // fields checked next.
    dlg.ControlData.ControlID = 0;
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("新增控制器"));
    // The name field starts as a single space, which the validation treats as blank.
    EXPECT_EQ(dlg.Edit_Name->text(), QStringLiteral(" "));
    EXPECT_EQ(dlg.EditAddress->text(), QStringLiteral("1"));
    EXPECT_EQ(dlg.Edit_Name->maxLength(), 40);
    EXPECT_EQ(dlg.Edit_Serial->maxLength(), 8);
    EXPECT_EQ(dlg.EditAddress->maxLength(), 3);

    // One message covers the address above 254, below zero, not made of digits, or empty.
    const QString addressMessage = QStringLiteral("编号输入错误！ 必须是数字，且小于255");
    struct RCase {
        QString Name, Serial, Address, Message;
    };
    // Name and serial are checked after trimming, so whitespace alone is refused; the address
    // cases are 256, -1, "1a" and empty.
    const RCase refused[] = {
        {QStringLiteral("   "), QStringLiteral("S1"), QStringLiteral("1"), QStringLiteral("名称不能为空!")},
        {QStringLiteral("门1"), QStringLiteral("  "), QStringLiteral("1"), QStringLiteral("序列号不能为空!")},
        {QStringLiteral("门1"), QStringLiteral("S1"), QStringLiteral("256"), addressMessage},
        {QStringLiteral("门1"), QStringLiteral("S1"), QStringLiteral("-1"), addressMessage},
        {QStringLiteral("门1"), QStringLiteral("S1"), QStringLiteral("1a"), addressMessage},
        {QStringLiteral("门1"), QStringLiteral("S1"), QString(), addressMessage},
    };
    // Each refusal shows exactly one Error message and leaves the dialog open.
    for (const RCase &c : refused) {
        Msgs.Clear();
        EXPECT_FALSE(Submit(dlg, c.Name, c.Serial, c.Address)) << c.Address.toStdString();
        ASSERT_EQ(Msgs.Records.size(), 1);
        EXPECT_EQ(Msgs.Records[0], (RRecordedMessage {RRecordedMessage::Error, c.Message}));
        EXPECT_TRUE(dlg.isVisible());
    }
    // Reloaded so the check reads storage: none of the refused entries was saved.
    AllControl().InitAllData();
    EXPECT_TRUE(AllControl().Items().isEmpty());

    Msgs.Clear();
    // Surrounding spaces are trimmed before storing, and address 0 is accepted as the lower bound.
    EXPECT_TRUE(Submit(dlg, QStringLiteral("  东门  "), QStringLiteral(" S1 "), QStringLiteral("0"), true));
    EXPECT_TRUE(Msgs.Records.isEmpty());
    AllControl().InitAllData();
    ASSERT_EQ(AllControl().Items().size(), 1);
    const RICControl stored = AllControl().Items()[0];
    EXPECT_EQ(stored.ControlName, QStringLiteral("东门"));
    EXPECT_EQ(stored.SerialNo, QStringLiteral("S1"));
    EXPECT_EQ(stored.Address, 0);
    EXPECT_TRUE(stored.isST);

    // A serial number another controller has keeps the dialog open and says why, for an
    // addition and for an edit; the refusal is in the operation log too.
    dlg.ControlData.ControlID = 0;
    // The same dialog is shown again for a second addition, this time with a serial that is
    // already in use.
    dlg.show();
    Msgs.Clear();
    // The message ends with the serial that is already taken.
    const RRecordedMessage taken {RRecordedMessage::Error, QStringLiteral("序列号已被其它控制器使用！ S1")};
    EXPECT_FALSE(Submit(dlg, QStringLiteral("西门"), QStringLiteral("S1"), QStringLiteral("2")));
    EXPECT_EQ(Msgs.Records, QList<RRecordedMessage> {taken});
    EXPECT_TRUE(dlg.isVisible());
    // With an unused serial the same entry is accepted; the stored record is then loaded so the
    // dialog edits it.
    ASSERT_TRUE(Submit(dlg, QStringLiteral("西门"), QStringLiteral("S2"), QStringLiteral("2")));
    AllControl().InitAllData();
    dlg.ControlData = AllControl().GetControlBySerial(QStringLiteral("S2"));
    dlg.show();
    Msgs.Clear();
    // An edit that changes S2 to S1 is refused in the same way as an addition.
    EXPECT_FALSE(Submit(dlg, QStringLiteral("西门"), QStringLiteral("S1"), QStringLiteral("2")));
    EXPECT_EQ(Msgs.Records, QList<RRecordedMessage> {taken});
    const QList<RLogRow> log = LogRows();
    ASSERT_FALSE(log.isEmpty());
    // The edit's title: the key EditController also names the dialog's caption, whose default
    // ("编辑控制器") is the one written first here.
    EXPECT_EQ(log.last().Title, LangStr(QStringLiteral("EditController"), QStringLiteral("修改控制器")));
    // Return false marks the refusal in the log row.
    EXPECT_FALSE(log.last().Return);
}

// Editing updates the row in place; a new controller afterwards starts from the edited
// controller's values with an empty serial number.
TEST_F(FrmControl, EditThenAddAnother)
{
    // Controllers appear in the order they were added, so "一号梯" is the first row.
    Add(QStringLiteral("一号梯"), QStringLiteral("E001"), 12, true);
    Add(QStringLiteral("大门"), QStringLiteral("D001"), 3, false);
    TFrmControl frm;
    frm.fOnshowResult = ResultSink();
    frm.show();
    ASSERT_EQ(Column(frm, 1), QStringList({QStringLiteral("一号梯"), QStringLiteral("大门")}));
    // When the screen is shown, focus is on the first top-level row.
    const int first = frm.Model().Child(TListTreeModel::NoNode, 0);
    EXPECT_EQ(frm.MVTV->FocusedNode(), first);

    // The callback receives the dialog that EditInfo opens modally; the checks and the OK click
    // run while that dialog is open.
    WhenModal([](QWidget *w) {
        auto *dlg = qobject_cast<TFrmEditControl *>(w);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("编辑控制器"));
        EXPECT_EQ(dlg->Edit_Serial->text(), QStringLiteral("E001"));
        EXPECT_EQ(dlg->EditAddress->text(), QStringLiteral("12"));
        EXPECT_TRUE(dlg->CheckBox_isST->isChecked());
        dlg->Edit_Name->setText(QStringLiteral("二号梯"));
        dlg->BitBtn_OK->click();
    });
    // EditInfo opens the focused row, which is the E001 elevator.
    frm.EditInfo();
    // The same node still holds the record, so the edit updates the row in place and does not add
    // a new one.
    EXPECT_EQ(frm.Model().Record(first).ControlName, QStringLiteral("二号梯"));
    EXPECT_EQ(Column(frm, 1), QStringList({QStringLiteral("二号梯"), QStringLiteral("大门")}));

    WhenModal([](QWidget *w) {
        auto *dlg = qobject_cast<TFrmEditControl *>(w);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("新增控制器"));
        EXPECT_EQ(dlg->Edit_Name->text(), QStringLiteral("二号梯"));
        EXPECT_EQ(dlg->EditAddress->text(), QStringLiteral("12"));
        EXPECT_TRUE(dlg->CheckBox_isST->isChecked());
        EXPECT_TRUE(dlg->Edit_Serial->text().isEmpty());
        dlg->Edit_Serial->setText(QStringLiteral("E002"));
        dlg->BitBtn_OK->click();
    });
    // AddInfo fills the new dialog from the focused, edited controller but clears the serial; the
    // new row is added at the end.
    frm.AddInfo();
    EXPECT_EQ(Column(frm, 2),
              QStringList({QStringLiteral("E001"), QStringLiteral("D001"), QStringLiteral("E002")}));
    EXPECT_EQ(AllControl().GetControlBySerial(QStringLiteral("E002")).ControlName, QStringLiteral("二号梯"));
}

TEST_F(FrmControl, RangeColumnsAndSearch)
{
    Add(QStringLiteral("门A1"), QStringLiteral("D1"), 10, false);
    Add(QStringLiteral("梯A1"), QStringLiteral("E1"), 9, true);
    Add(QStringLiteral("梯B"), QStringLiteral("XA1"), 100, true);
    Add(QStringLiteral("梯C"), QStringLiteral("E3"), 7, true);
    TFrmControl frm;
    frm.show();
    // Column 0 holds the row numbers; column 4 is empty for a controller without the elevator flag
    // and has the elevator text for those with it.
    EXPECT_EQ(Column(frm, 0), QStringList({"1", "2", "3", "4"}));
    EXPECT_EQ(Column(frm, 4),
              QStringList({QString(), QStringLiteral("不联网电梯"), QStringLiteral("不联网电梯"),
                           QStringLiteral("不联网电梯")}));
    // The first three popup-menu entries are the range choices, in this order.
    EXPECT_EQ(frm.PopupMenu->actions().mid(0, 3), QList<QAction *>({frm.NShowAll, frm.N6, frm.N5}));

    // The address column sorts as numbers; the row numbers follow the display.
    frm.MVTV->HeaderClick(3); // descending first
    frm.MVTV->HeaderClick(3);
    EXPECT_EQ(Column(frm, 3), QStringList({"7", "9", "10", "100"}));
    EXPECT_EQ(Column(frm, 0), QStringList({"1", "2", "3", "4"}));

    // N5 sets Range 2, which keeps only the three controllers with the elevator flag.
    frm.N5->trigger();
    EXPECT_EQ(frm.Range, 2);
    EXPECT_TRUE(frm.N5->isChecked());
    EXPECT_EQ(Column(frm, 1),
              QStringList({QStringLiteral("梯A1"), QStringLiteral("梯B"), QStringLiteral("梯C")}));

    // Typing restarts the 400 ms timer; the query runs when it fires, within the range.
    frm.EditCard->setText(QStringLiteral("A1"));
    // Setting the text only starts the timer, so the list is not filtered yet.
    EXPECT_TRUE(frm.TimerQury->isActive());
    EXPECT_EQ(frm.TimerQury->interval(), 400);
    EXPECT_EQ(Column(frm, 1).size(), 3);
    // The slot is called directly instead of waiting 400 ms.
    frm.TimerQuryTimer();
    EXPECT_FALSE(frm.TimerQury->isActive());
    EXPECT_EQ(frm.QuryStr, QStringLiteral("A1"));
    // "A1" matches the name 梯A1 and the serial XA1 of 梯B; 门A1 also matches but lies outside the
    // elevator range.
    EXPECT_EQ(Column(frm, 1), QStringList({QStringLiteral("梯A1"), QStringLiteral("梯B")}));

    // The same trimmed text runs no query: a controller added meanwhile stays unseen.
    Add(QStringLiteral("梯A1-2"), QStringLiteral("E4"), 8, true);
    // " A1 " trims to the stored QuryStr, so no query runs and 梯A1-2 stays unseen even though it
    // matches.
    frm.EditCard->setText(QStringLiteral(" A1 "));
    frm.TimerQuryTimer();
    EXPECT_EQ(Column(frm, 1).size(), 2);
    // Lower-case "a1" matches nothing, so the search is case-sensitive.
    frm.EditCard->setText(QStringLiteral("a1"));
    frm.TimerQuryTimer();
    EXPECT_TRUE(Column(frm, 1).isEmpty());

    // N6 keeps only controllers without the elevator flag, and the empty text removes the search.
    frm.N6->trigger();
    frm.EditCard->setText(QString());
    frm.TimerQuryTimer();
    EXPECT_EQ(Column(frm, 1), QStringList({QStringLiteral("门A1")}));

    // Showing again starts over: everything, no search.
    frm.hide();
    // Hiding and showing resets the range, the checked menu entry and the search text, and loads
    // all five controllers.
    frm.show();
    EXPECT_EQ(frm.Range, 0);
    EXPECT_TRUE(frm.NShowAll->isChecked());
    EXPECT_TRUE(frm.EditCard->text().isEmpty());
    EXPECT_EQ(Column(frm, 1).size(), 5);
}

TEST_F(FrmControl, DeleteAsksAndRightsAreChecked)
{
    Add(QStringLiteral("大门"), QStringLiteral("D001"), 3, false);
    Add(QStringLiteral("侧门"), QStringLiteral("D002"), 4, false);
    TFrmControl frm;
    frm.show();

    // The question names the focused first row; with no answer queued it is answered No, and both
    // rows stay.
    frm.DelInfo(); // answered No
    ASSERT_EQ(Msgs.Records.size(), 1);
    EXPECT_EQ(Msgs.Records[0],
              (RRecordedMessage {RRecordedMessage::Ask, QStringLiteral("是否确认删除 控制器 大门?")}));
    EXPECT_EQ(frm.Model().TopLevelCount(), 2);

    // Queues a Yes for the next question, so this DelInfo removes the row from the screen and from
    // storage.
    Msgs.QueueAnswer(true);
    frm.DelInfo();
    EXPECT_EQ(Column(frm, 1), QStringList({QStringLiteral("侧门")}));
    AllControl().InitAllData();
    EXPECT_EQ(AllControl().Items().size(), 1);

    // Without the right nothing opens and nothing changes.
    Allow = false;
    // With rights refused, each command asks for its right once, in the order Add, Edit, Del; it
    // opens no dialog, asks no question and leaves the rows unchanged.
    RightsAsked.clear();
    Msgs.Clear();
    frm.AddInfo();
    frm.EditInfo();
    frm.DelInfo();
    EXPECT_EQ(RightsAsked, QStringList({"AddAcsDevice", "EditAcsDevice", "DelAcsDevice"}));
    EXPECT_TRUE(Msgs.Records.isEmpty());
    EXPECT_EQ(frm.Model().TopLevelCount(), 1);
}

TEST_F(FrmControl, ButtonRowKeepsTheRights)
{
    Add(QStringLiteral("大门"), QStringLiteral("D001"), 3, false);
    TFrmControl frm;
    frm.show();
    // A row is selected so that Edit and Delete have a target when their rights are checked.
    frm.MVTV->SelectNode(frm.MVTV->ListModel()->Child(TListTreeModel::NoNode, 0));
    // An empty right means Refresh needs no permission.
    CheckButtonRowRights(frm, {{frm.Button_Add, QStringLiteral("AddAcsDevice")},
                               {frm.Button_Edit, QStringLiteral("EditAcsDevice")},
                               {frm.Button_Del, QStringLiteral("DelAcsDevice")},
                               {frm.Button_Refresh, QString()}});
}

} // namespace
