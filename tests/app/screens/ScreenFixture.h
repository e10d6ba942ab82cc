#pragma once
// Screen tests: the GUI fixture (temporary program folder, recorded messages, rights
// answered by the test) plus a fresh local database, the administrator logged in, and one
// simulated encoder on the bus that the card writer has found.

#include "UAllCardWrite.h"
#include "UAllAccess.h"
#include "UAllCardWrite.h"
#include "UAllControl.h"
#include "UAllLog.h"
#include "UAllUser.h"
#include "UBFrmManager.h"
#include "UListTree.h"
#include "UDBLink.h"
#include "UDataConn.h"
#include "UICWrite.h"
#include "ULocalDatabase.h"
#include "UMDDataCard.h"
#include "UMDDataDiv.h"
#include "app/frame/GuiFixture.h"

#include "sim/EncoderSimulator.h"

#include <QApplication>
#include <QSqlQuery>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <functional>

#include "UEmployee.h"

// One operation-log row.
struct RLogRow {
    QString Title;
    QString Msg;
    bool Return = false;
    QString UserCode;
};

class TScreenFixture : public TGuiFixture {
protected:
    void SetUp() override
    {
        TGuiFixture::SetUp();
        ResetRegistries();
        const auto created = CreateLocalDatabase(Dir.File(QStringLiteral("OrvoData.db")));
        ASSERT_TRUE(created.ok()) << created.error().toStdString();
        ASSERT_TRUE(DataSystem().TestDBLink());
        RUser admin;
        admin.UserID = 1;
        admin.UserCode = QStringLiteral("admin");
        admin.UserName = QStringLiteral("admin");
        SetLoginUser(&admin);

        auto &sim = encodra::sim::EncoderSimulator::instance();
        sim.reset();
        Device = &sim.addDevice();
        Site = encodra::sim::passwordKey("530617");
        ResetICWriteForTest();
        ASSERT_TRUE(ICWrite().FindUSBWrite());
        SetResultSink();
    }
    void TearDown() override
    {
        encodra::sim::EncoderSimulator::instance().reset();
        ResetICWriteForTest();
        ResetRegistries();
        TGuiFixture::TearDown();
    }

    static void ResetRegistries()
    {
        // Every test starts from its own database: no registry may keep the last one's rows.
        FreeAllCardWrite();
        FreeAllEmployee();
        FreeAllAccess();
        FreeAllCardWrite();
        FreeAllControl();
        FreeAllLog();
        ResetUsersForTest();
        ResetMDCardForTest();
        ResetMDHardwareForTest();
        ResetDataSystemForTest();
        ResetDBLinkForTest();
    }

    // Result lines a screen reported, in order.
    void SetResultSink() { Results.clear(); }
    std::function<void(bool)> ResultSink()
    {
        return [this](bool r) { Results.append(r); };
    }

    QList<RLogRow> LogRows()
    {
        QList<RLogRow> rows;
        auto q = DataSystem().Run(
            QStringLiteral("select Event, msg, Result, UserCode from TLog order by LogID"));
        EXPECT_TRUE(q.ok());
        if (!q)
            return rows;
        while (q.value().next())
            rows.append({q.value().value(0).toString(), q.value().value(1).toString(),
                         q.value().value(2).toBool(), q.value().value(3).toString()});
        return rows;
    }

    // Runs `step` once the next modal dialog is up (the dialog's exec() is running).
    static void WhenModal(std::function<void(QWidget *)> step)
    {
        QTimer::singleShot(0, [step = std::move(step)] {
            QWidget *modal = QApplication::activeModalWidget();
            ASSERT_NE(modal, nullptr);
            step(modal);
        });
    }

    // The list's button row against the rights: each button asks its right key (none for
    // refresh) and does nothing without it; while the interface is locked every keyed
    // button is refused with the lock message. A row must be selected (edit, delete).
    struct RButtonRight {
        QToolButton *Button;
        QString Key;
    };
    void CheckButtonRowRights(TBFrmManager &frm, const QList<RButtonRight> &table)
    {
        const int rows = frm.MVTV->ListModel()->TopLevelCount();
        Allow = false;
        for (const RButtonRight &c : table) {
            SCOPED_TRACE(c.Button->objectName().toStdString());
            ASSERT_TRUE(c.Button->isEnabled());
            RightsAsked.clear();
            Msgs.Clear();
            c.Button->click();
            EXPECT_EQ(RightsAsked, c.Key.isEmpty() ? QStringList() : QStringList {c.Key});
            EXPECT_TRUE(Msgs.Records.isEmpty());
            EXPECT_EQ(frm.MVTV->ListModel()->TopLevelCount(), rows);
        }
        Allow = true;
        SetFormPowrCheckForTest({}); // the user model's own check, with its lock test
        LoginUser()->SetLock(true);
        for (const RButtonRight &c : table) {
            if (c.Key.isEmpty())
                continue;
            SCOPED_TRACE(c.Button->objectName().toStdString());
            Msgs.Clear();
            c.Button->click();
            ASSERT_EQ(Msgs.Records.size(), 1);
            EXPECT_EQ(Msgs.Records[0], (RRecordedMessage {RRecordedMessage::Error, QStringLiteral("系统被锁定!")}));
            EXPECT_EQ(frm.MVTV->ListModel()->TopLevelCount(), rows);
        }
        LoginUser()->SetLock(false);
        SetFormPowrCheckForTest([this](const QString &key) {
            RightsAsked << key;
            return Allow;
        });
    }

    encodra::sim::SimDevice *Device = nullptr;
    encodra::sim::Key Site {};
    QList<bool> Results;
};
