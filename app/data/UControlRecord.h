#pragma once
// One offline controller as the controller registry and the hardware data module exchange it.

#include <QDateTime>
#include <QString>

struct RICControl {
    int ControlID = 0; // 0: not stored yet
    int ControlType = 0; // this system writes and loads type 0 only
    QString ControlName;
    QString SerialNo; // unique among controllers
    QString NewSerial; // carried, never used
    int Address = 0; // 0..255
    bool Enabled = true;
    QString LocalSetup; // carried, never used
    bool isST = false; // true: elevator controller; false: door controller
    // Moment of the last change as read (TimeTamp column): an edit is refused when another
    // workstation changed the row since.
    QDateTime TimeTamp;
};
