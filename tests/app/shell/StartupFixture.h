#pragma once
// A temporary program folder with a fresh local database (administrator "admin", empty
// password), recorded message boxes, queued file dialogs and every shared module reset
// around each test. The encoder bus of the simulator starts empty.

#include "EncoderSimulator.h"
#include "UAllAccess.h"
#include "UAllControl.h"
#include "UAllLog.h"
#include "UAllUser.h"
#include "UDBLink.h"
#include "UDataConn.h"
#include "UEmployee.h"
#include "UFileDialogs.h"
#include "UFrmLogin.h"
#include "UFrmMainScreens.h"
#include "UFrmProcess.h"
#include "UICWrite.h"
#include "ULocalDatabase.h"
#include "UMDDataCard.h"
#include "UMDDataDiv.h"
#include "UStype.h"
#include "UUserPower.h"
#include "mock/RecordedMessages.h"
#include "mock/TempProgramDir.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

class TStartupFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetAll();
        SetFileDialogs(&Dialogs);
        encodra::sim::EncoderSimulator::instance().reset();
        const TResult<bool> created = CreateLocalDatabase(Dir.File(QStringLiteral("OrvoData.db")));
        ASSERT_TRUE(created.ok()) << created.error().toStdString();
    }
    void TearDown() override
    {
        SetLoginExecForTest({});
        SetMainScreenFactoryForTest({});
        FreeMainScreens();
        FreeFrmProcess();
        ResetAll();
        SetFileDialogs(nullptr);
        encodra::sim::EncoderSimulator::instance().reset();
    }

    static void ResetAll()
    {
        FreeAllEmployee();
        FreeAllAccess();
        FreeAllControl();
        ResetUsersForTest();
        FreePowerTree();
        FreeAllLog();
        ResetMDHardwareForTest();
        ResetMDCardForTest();
        ResetDataSystemForTest();
        ResetDBLinkForTest();
        ResetStypeForTest();
        ResetICWriteForTest();
    }

    void WriteFile(const QString &relative, const QByteArray &text)
    {
        QFile f(Dir.File(relative));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        f.close();
        Dir.Reset();
        ResetDBLinkForTest();
    }

    // The next login windows answer by typing code and password and pressing OK.
    static void LoginTyping(const QString &code, const QString &password)
    {
        SetLoginExecForTest([code, password](TFrmLogin &w) {
            w.Edt_UserCode->setText(code);
            w.Edt_PassWard->setText(password);
            w.BitBtn_OK->click();
            return w.result();
        });
    }
    static void LoginCancelled()
    {
        SetLoginExecForTest([](TFrmLogin &w) {
            w.BitBtn_Cancel->click();
            return w.result();
        });
    }

    // A user with every right of the administrator except the ones dropped from its string.
    static int AddUser(const QString &code, const QString &password, const QString &powerStr)
    {
        RUser u;
        u.UserCode = code;
        u.UserName = code;
        u.PassWord = password;
        u.PowerStr = powerStr;
        EXPECT_EQ(DataSystem().AddUser(u), RSI_M_OK);
        return u.UserID;
    }

    QStringList Texts() const
    {
        QStringList t;
        for (const RRecordedMessage &m : Msgs.Records)
            t << m.text;
        return t;
    }

    TTempProgramDir Dir;
    TRecordedMessages Msgs;
    TQueuedFileDialogs Dialogs;
};

// Rights strings: the administrator's as stored, and the same without Login (group 2, bit 6)
// or without DBCfg (group 1, bit 9).
inline const QString AdminPower
    = QStringLiteral("07FE007E001E007E001E01FE0F3E00000000000000000000000000000000");
inline const QString NoLoginPower
    = QStringLiteral("07FE003E001E007E001E01FE0F3E00000000000000000000000000000000");
inline const QString NoDBCfgPower
    = QStringLiteral("05FE007E001E007E001E01FE0F3E00000000000000000000000000000000");
