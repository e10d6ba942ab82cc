#pragma once
// Screen tests: the GUI fixture (temporary program folder, recorded messages, rights
// answered by the test) plus a fresh local database, the administrator logged in, and one
// simulated encoder on the bus that the card writer has found.

#include "UAllAccess.h"
#include "UAllLostCard.h"
#include "UAllBlackWrite.h"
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
        FreeAllLostCard();
        FreeAllBlackWrite();
        FreeAllEmployee();
        FreeAllAccess();
        FreeAllCardWrite();
        FreeAllLostCard();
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

    // A table of commands against their right keys: each command asks exactly its key (none
    // when Key is empty) and, refused, shows nothing and changes nothing (unchanged() says
    // whether what it could change is as before); while the interface is locked the user
    // model refuses every keyed command with the lock message.
    struct RCommandRight {
        QString Name;
        std::function<void()> Run;
        QString Key;
    };
    void CheckCommandRights(const QList<RCommandRight> &table, const std::function<bool()> &unchanged)
    {
        Allow = false;
        for (const RCommandRight &c : table) {
            SCOPED_TRACE(c.Name.toStdString());
            RightsAsked.clear();
            Msgs.Clear();
            c.Run();
            EXPECT_EQ(RightsAsked, c.Key.isEmpty() ? QStringList() : QStringList {c.Key});
            EXPECT_TRUE(Msgs.Records.isEmpty());
            EXPECT_TRUE(unchanged());
        }
        Allow = true;
        SetFormPowrCheckForTest({}); // the user model's own check, with its lock test
        LoginUser()->SetLock(true);
        for (const RCommandRight &c : table) {
            if (c.Key.isEmpty())
                continue;
            SCOPED_TRACE(c.Name.toStdString());
            Msgs.Clear();
            c.Run();
            ASSERT_EQ(Msgs.Records.size(), 1);
            EXPECT_EQ(Msgs.Records[0], (RRecordedMessage {RRecordedMessage::Error, QStringLiteral("系统被锁定!")}));
            EXPECT_TRUE(unchanged());
        }
        LoginUser()->SetLock(false);
        SetFormPowrCheckForTest([this](const QString &key) {
            RightsAsked << key;
            return Allow;
        });
    }

    // The list's button row against the rights (see CheckCommandRights); a row must be
    // selected (edit, delete).
    struct RButtonRight {
        QToolButton *Button;
        QString Key;
    };
    void CheckButtonRowRights(TBFrmManager &frm, const QList<RButtonRight> &table)
    {
        const int rows = frm.MVTV->ListModel()->TopLevelCount();
        QList<RCommandRight> commands;
        for (const RButtonRight &c : table) {
            EXPECT_TRUE(c.Button->isEnabled()) << c.Button->objectName().toStdString();
            commands.append({c.Button->objectName(), [b = c.Button] { b->click(); }, c.Key});
        }
        CheckCommandRights(commands, [&frm, rows] { return frm.MVTV->ListModel()->TopLevelCount() == rows; });
    }

    encodra::sim::SimDevice *Device = nullptr;
    encodra::sim::Key Site {};
    QList<bool> Results;
};
