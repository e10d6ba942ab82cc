-- Lumora schema for the local SQLite database file (DBType 0).
-- Keys are AUTOINCREMENT so that a key, once used, is never handed out again.
-- Date-times are stored as text "yyyy-MM-dd HH:mm:ss" (local time), which sorts as time.

CREATE TABLE TUser (
    UserID       INTEGER PRIMARY KEY AUTOINCREMENT,
    UserCode     TEXT,
    UserName     TEXT,
    UserPassWord TEXT,
    ICPower      TEXT,
    UserKQPower  TEXT
);
-- Login names are unique (the program checks first; this keeps two workstations apart).
CREATE UNIQUE INDEX TUser_UserCode ON TUser (UserCode);

CREATE TABLE TLog (
    LogID       INTEGER PRIMARY KEY AUTOINCREMENT,
    LogDateTime DATETIME,
    UserCode    TEXT,
    Event       TEXT,
    msg         TEXT,
    Result      BOOLEAN NOT NULL DEFAULT 0,
    Computer    TEXT
);
CREATE INDEX TLog_LogDateTime ON TLog (LogDateTime);
-- The log screen's query of one user's entries over a time range.
CREATE INDEX TLog_UserCode_LogDateTime ON TLog (UserCode, LogDateTime);

CREATE TABLE TEmployee (
    EmployeeID   INTEGER PRIMARY KEY AUTOINCREMENT,
    EmployeeCode TEXT,
    EmployeeName TEXT,
    EnglishName  TEXT,
    CardNo       TEXT DEFAULT '0',
    PIN          INTEGER DEFAULT 0,
    EmpEnable    BOOLEAN NOT NULL DEFAULT 1,
    Sex          BOOLEAN NOT NULL DEFAULT 0,
    Birthday     DATETIME,
    PersonCode   TEXT,
    Home         TEXT,
    Phone        TEXT,
    Email        TEXT,
    Car          TEXT,
    JobID        INTEGER DEFAULT 0,
    DeptID       INTEGER DEFAULT 0,
    RegDate      DATETIME,
    EndDate      DATETIME,
    ACCESSID     INTEGER DEFAULT 0,
    AcsString    TEXT,
    isBlackCard  BOOLEAN NOT NULL DEFAULT 0,
    Deleted      BOOLEAN NOT NULL DEFAULT 0,
    Leave        BOOLEAN NOT NULL DEFAULT 0,
    LeaveDate    DATETIME,
    BeKQ         BOOLEAN NOT NULL DEFAULT 0,
    Password     TEXT,
    MapID        INTEGER DEFAULT 0,
    XPoint       INTEGER DEFAULT 0,
    YPoint       INTEGER DEFAULT 0,
    MapVisible   BOOLEAN NOT NULL DEFAULT 0,
    OwnerDoor    INTEGER DEFAULT 0,
    LastEventID  INTEGER DEFAULT 0,
    Event2EmpID  INTEGER DEFAULT 0,
    Status       INTEGER DEFAULT 0,
    ShowCardNo   TEXT,
    Note1        TEXT,
    Note2        TEXT,
    Note3        TEXT,
    Note4        TEXT,
    Note5        TEXT,
    TimeStamp    DATETIME,
    Photo        BLOB
);
CREATE INDEX TEmployee_CardNo ON TEmployee (CardNo);
CREATE INDEX TEmployee_EmployeeCode ON TEmployee (EmployeeCode);
CREATE INDEX TEmployee_PersonCode ON TEmployee (PersonCode);
CREATE INDEX TEmployee_Deleted ON TEmployee (Deleted);
-- A card belongs to one person who is not deleted; "0" or empty means no card.
CREATE UNIQUE INDEX TEmployee_CardNo_InUse ON TEmployee (CardNo)
    WHERE Deleted = 0 AND CardNo <> '0' AND CardNo <> '';

-- Every permission written to a card: what the card carries since, and the card's history.
-- Complete is 0 for a write that failed half-way (the card must be written again).
CREATE TABLE TCardWrite (
    WriteID    INTEGER PRIMARY KEY AUTOINCREMENT,
    EmployeeID INTEGER NOT NULL,
    CardNo     TEXT,
    AcsString  TEXT,
    WriteTime  DATETIME,
    UserCode   TEXT,
    Complete   BOOLEAN NOT NULL DEFAULT 1
);
CREATE INDEX TCardWrite_EmployeeID ON TCardWrite (EmployeeID, WriteID);

-- Every blacklist (Act 11) and cancel-blacklist (Act 12) card written: the five card numbers
-- it carried (0: unused), when and by whom. Tells which lost cards the controllers know of.
CREATE TABLE TBlackCardWrite (
    WriteID   INTEGER PRIMARY KEY AUTOINCREMENT,
    Act       INTEGER NOT NULL,
    Card1     INTEGER NOT NULL DEFAULT 0,
    Card2     INTEGER NOT NULL DEFAULT 0,
    Card3     INTEGER NOT NULL DEFAULT 0,
    Card4     INTEGER NOT NULL DEFAULT 0,
    Card5     INTEGER NOT NULL DEFAULT 0,
    WriteTime DATETIME,
    UserCode  TEXT
);

-- Card numbers reported lost, or left with a deleted person or after a card change, that the
-- controllers must still be told about by blacklist card. The holder as it was, and the end
-- date the card itself carries (from its last write; null: none known).
CREATE TABLE TLostCard (
    LostID       INTEGER PRIMARY KEY AUTOINCREMENT,
    CardNo       TEXT NOT NULL,
    EmployeeID   INTEGER NOT NULL DEFAULT 0,
    EmployeeCode TEXT,
    EmployeeName TEXT,
    Reason       INTEGER NOT NULL DEFAULT 0,
    LostTime     DATETIME,
    UserCode     TEXT,
    CardEnd      DATETIME,
    CardLevel    INTEGER NOT NULL DEFAULT 0,
    Restored     BOOLEAN NOT NULL DEFAULT 0
);

CREATE TABLE TControl (
    ControlID INTEGER PRIMARY KEY AUTOINCREMENT,
    NetID     INTEGER DEFAULT 1,
    Name      TEXT,
    Serial    TEXT,
    Enable    BOOLEAN NOT NULL DEFAULT 1,
    Type      INTEGER DEFAULT 0,
    ByIP      BOOLEAN NOT NULL DEFAULT 0,
    TimeTamp  DATETIME,
    ICisST    BOOLEAN NOT NULL DEFAULT 0,
    ICAddress INTEGER DEFAULT 0
);
CREATE UNIQUE INDEX TControl_Serial ON TControl (Serial);

CREATE TABLE TACCESS (
    AccessID   INTEGER PRIMARY KEY AUTOINCREMENT,
    AccessName TEXT,
    AcsSrting  TEXT
);

-- Tables of a wider installation; Lumora only deletes from them.
CREATE TABLE TEvent (
    EventID    INTEGER PRIMARY KEY AUTOINCREMENT,
    EmployeeID INTEGER,
    EventTime  DATETIME
);
CREATE INDEX TEvent_EventTime ON TEvent (EventTime);
CREATE INDEX TEvent_EmployeeID ON TEvent (EmployeeID);

CREATE TABLE TAlarm (
    AlarmID   INTEGER PRIMARY KEY AUTOINCREMENT,
    EventTime DATETIME
);
CREATE INDEX TAlarm_EventTime ON TAlarm (EventTime);

CREATE TABLE TKQInfo (
    KQInfoID   INTEGER PRIMARY KEY AUTOINCREMENT,
    EmployeeID INTEGER
);
CREATE INDEX TKQInfo_EmployeeID ON TKQInfo (EmployeeID);

CREATE TABLE TKQRecess (
    KQRecessID INTEGER PRIMARY KEY AUTOINCREMENT,
    EmployeeID INTEGER
);
CREATE INDEX TKQRecess_EmployeeID ON TKQRecess (EmployeeID);

-- The built-in administrator: every right, empty password (stored hashed at its first login).
INSERT INTO TUser (UserID, UserCode, UserName, UserPassWord, ICPower, UserKQPower)
VALUES (1, 'admin', 'admin', '',
        '07FE007E001E007E001E01FE0F3E00000000000000000000000000000000',
        '11111111111111111111111111111111111000000000000000');

-- Predefined permission 1, which every new person gets and which cannot be deleted: it
-- grants nothing (246 zeros: no door, elevator, floor or use count; then the end date; then
-- an ordinary card, not every elevator) and ends 120 months from now. The program adds it,
-- named from its language resources, to a database that lacks it.
INSERT INTO TACCESS (AccessID, AccessName, AcsSrting)
VALUES (1, '默认权限',
        hex(zeroblob(123)) || strftime('%Y%m%d%H%M%S', 'now', 'localtime', '+120 months') || '0000');
