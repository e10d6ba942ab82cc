#pragma once
// Every GUI test starts from an empty program folder, fresh settings, language files and
// style set, with recorded message boxes, queued file dialogs and granted rights.

#include "UFileDialogs.h"
#include "UFormPower.h"
#include "UStype.h"
#include "mock/RecordedMessages.h"
#include "mock/TempProgramDir.h"

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

class TGuiFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetStypeForTest();
        SetFileDialogs(&Dialogs);
        SetFormPowrCheckForTest([this](const QString &key) {
            RightsAsked << key;
            return Allow;
        });
    }
    void TearDown() override
    {
        SetFileDialogs(nullptr);
        SetFormPowrCheckForTest({});
        ResetStypeForTest();
    }

    static QByteArray ReadAll(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    TTempProgramDir Dir;
    TRecordedMessages Msgs;
    TQueuedFileDialogs Dialogs;
    QStringList RightsAsked;
    bool Allow = true;
};
