#pragma once
// One card holder as the personnel registry and the card data module exchange it.

#include "UAccess.h"

#include <QDateTime>
#include <QString>

struct REmployee {
    int index = 0; // position in the registry list (EmployeeID - 1)
    int EmployeeID = 0; // 0: not stored yet
    QString EmployeeCode;
    QString EmployeeName;
    QString CardNo; // "0": no card
    bool EmpEnable = true;
    bool Sex = false; // false male, true female
    QDateTime Birthday;
    QString PersonCode;
    QString Home;
    QString Phone;
    QString Email;
    QString Car;
    QString Note1;
    QString note2;
    QString note3;
    QString note4;
    QString note5; // not loaded by the registry
    int JobID = 0;
    int DeptID = 0;
    QDateTime RegDate;
    int AccessID = 0; // > 0: predefined permission; otherwise the person's own
    QString AcsString;
    RAcsData AcsData; // EndDate is the stored column EndDate
    bool isBlackCard = false;
    bool Deleted = false;
    bool Leave = false;
    QDateTime LeaveDate;
    QDateTime TimeStamp; // moment of the last change, set by the registry
};

struct REmpData {
    REmployee Emp;
};
