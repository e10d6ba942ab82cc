#pragma once
// One operation-log entry, as the log registry, the data layer and the debug queue pass it.

#include <QDateTime>
#include <QString>

struct RLog {
    int index = 0;
    int LogID = 0;
    QDateTime LogTime;
    QString UserCode;
    QString Title;
    QString Msg;
    QString Computer;
    bool Return = false; // the logged action succeeded
    bool hasdata = false;
    bool isShow = false;
    bool save = false; // to be stored as a log row
    bool Hand = false;
};
