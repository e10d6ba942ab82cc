-- Lumora schema for SQL Server (DBType 1), run once on an empty database with a
-- case-insensitive collation (the file is UTF-8):
--   sqlcmd -S <server> -d <database> -f 65001 -i sqlserver.sql
-- The filtered unique index on TEmployee needs these options when it is created and when
-- rows are written (the program sets them on its connection).
SET ANSI_NULLS ON;
SET QUOTED_IDENTIFIER ON;
GO

CREATE TABLE TUser (
    UserID       int IDENTITY(1,1) PRIMARY KEY,
    UserCode     nvarchar(255),
    UserName     nvarchar(255),
    UserPassWord nvarchar(255),
    ICPower      nvarchar(60),
    UserKQPower  nvarchar(50)
);
-- Login names are unique (the program checks first; this keeps two workstations apart).
CREATE UNIQUE INDEX TUser_UserCode ON TUser (UserCode) WHERE UserCode IS NOT NULL;
GO

CREATE TABLE TLog (
    LogID       int IDENTITY(1,1) PRIMARY KEY,
    LogDateTime datetime,
    UserCode    nvarchar(255),
    Event       nvarchar(255),
    msg         nvarchar(max),
    Result      bit NOT NULL DEFAULT 0,
    Computer    nvarchar(255)
);
CREATE INDEX TLog_LogDateTime ON TLog (LogDateTime);
-- The log screen's query of one user's entries over a time range.
CREATE INDEX TLog_UserCode_LogDateTime ON TLog (UserCode, LogDateTime);
GO

CREATE TABLE TEmployee (
    EmployeeID   int IDENTITY(1,1) PRIMARY KEY,
    EmployeeCode nvarchar(50),
    EmployeeName nvarchar(50),
    EnglishName  nvarchar(255),
    CardNo      nvarchar(50) DEFAULT '0',
    PIN          int DEFAULT 0,
    EmpEnable    bit NOT NULL DEFAULT 1,
    Sex          bit NOT NULL DEFAULT 0,
    Birthday     datetime,
    PersonCode   nvarchar(50),
    Home         nvarchar(60),
    Phone        nvarchar(50),
    Email        nvarchar(255),
    Car          nvarchar(255),
    JobID        int DEFAULT 0,
    DeptID       int DEFAULT 0,
    RegDate      datetime,
    EndDate      datetime,
    ACCESSID     int DEFAULT 0,
    AcsString    nvarchar(300),
    isBlackCard  bit NOT NULL DEFAULT 0,
    Deleted      bit NOT NULL DEFAULT 0,
    Leave        bit NOT NULL DEFAULT 0,
    LeaveDate    datetime,
    BeKQ         bit NOT NULL DEFAULT 0,
    Password     nvarchar(255),
    MapID        int DEFAULT 0,
    XPoint       int DEFAULT 0,
    YPoint       int DEFAULT 0,
    MapVisible   bit NOT NULL DEFAULT 0,
    OwnerDoor    int DEFAULT 0,
    LastEventID  int DEFAULT 0,
    Event2EmpID  int DEFAULT 0,
    Status       int DEFAULT 0,
    ShowCardNo   nvarchar(255),
    Note1        nvarchar(255),
    Note2        nvarchar(255),
    Note3        nvarchar(255),
    Note4        nvarchar(255),
    Note5        nvarchar(255),
    TimeStamp    datetime,
    Photo        varbinary(max)
);
CREATE INDEX TEmployee_CardNo ON TEmployee (CardNo);
CREATE INDEX TEmployee_EmployeeCode ON TEmployee (EmployeeCode);
CREATE INDEX TEmployee_PersonCode ON TEmployee (PersonCode);
CREATE INDEX TEmployee_Deleted ON TEmployee (Deleted);
-- A card belongs to one person who is not deleted; "0" or empty means no card.
CREATE UNIQUE INDEX TEmployee_CardNo_InUse ON TEmployee (CardNo)
    WHERE Deleted = 0 AND CardNo <> '0' AND CardNo <> '';
GO

-- Every permission written to a card: what the card carries since, and the card's history.
-- Complete is 0 for a write that failed half-way (the card must be written again).
CREATE TABLE TCardWrite (
    WriteID    int IDENTITY(1,1) PRIMARY KEY,
    EmployeeID int NOT NULL,
    CardNo     nvarchar(32),
    AcsString  nvarchar(300),
    WriteTime  datetime,
    UserCode   nvarchar(255),
    Complete   bit NOT NULL DEFAULT 1
);
CREATE INDEX TCardWrite_EmployeeID ON TCardWrite (EmployeeID, WriteID);
GO

-- Every blacklist (Act 11) and cancel-blacklist (Act 12) card written: the five card numbers
-- it carried (0: unused), when and by whom. Tells which lost cards the controllers know of.
CREATE TABLE TBlackCardWrite (
    WriteID   int IDENTITY(1,1) PRIMARY KEY,
    Act       int NOT NULL,
    Card1     bigint NOT NULL DEFAULT 0,
    Card2     bigint NOT NULL DEFAULT 0,
    Card3     bigint NOT NULL DEFAULT 0,
    Card4     bigint NOT NULL DEFAULT 0,
    Card5     bigint NOT NULL DEFAULT 0,
    WriteTime datetime,
    UserCode  nvarchar(255)
);
GO

-- Card numbers reported lost, or left with a deleted person or after a card change, that the
-- controllers must still be told about by blacklist card. The holder as it was, and the end
-- date the card itself carries (from its last write; null: none known).
CREATE TABLE TLostCard (
    LostID       int IDENTITY(1,1) PRIMARY KEY,
    CardNo       nvarchar(32) NOT NULL,
    EmployeeID   int NOT NULL DEFAULT 0,
    EmployeeCode nvarchar(255),
    EmployeeName nvarchar(255),
    Reason       int NOT NULL DEFAULT 0,
    LostTime     datetime,
    UserCode     nvarchar(255),
    CardEnd      datetime,
    CardLevel    int NOT NULL DEFAULT 0,
    Restored     bit NOT NULL DEFAULT 0
);
GO

CREATE TABLE TControl (
    ControlID int IDENTITY(1,1) PRIMARY KEY,
    NetID     int DEFAULT 1,
    Name      nvarchar(255),
    Serial    nvarchar(255),
    Enable    bit NOT NULL DEFAULT 1,
    Type      int DEFAULT 0,
    ByIP      bit NOT NULL DEFAULT 0,
    TimeTamp  datetime,
    ICisST    bit NOT NULL DEFAULT 0,
    ICAddress int DEFAULT 0
);
CREATE UNIQUE INDEX TControl_Serial ON TControl (Serial) WHERE Serial IS NOT NULL;
GO

CREATE TABLE TACCESS (
    AccessID   int IDENTITY(1,1) PRIMARY KEY,
    AccessName nvarchar(255),
    AcsSrting  nvarchar(300)
);
GO

-- Tables of a wider installation; Lumora only deletes from them.
CREATE TABLE TEvent (
    EventID    int IDENTITY(1,1) PRIMARY KEY,
    EmployeeID int,
    EventTime  datetime
);
CREATE INDEX TEvent_EventTime ON TEvent (EventTime);
CREATE INDEX TEvent_EmployeeID ON TEvent (EmployeeID);
GO

CREATE TABLE TAlarm (
    AlarmID   int IDENTITY(1,1) PRIMARY KEY,
    EventTime datetime
);
CREATE INDEX TAlarm_EventTime ON TAlarm (EventTime);
GO

CREATE TABLE TKQInfo (
    KQInfoID   int IDENTITY(1,1) PRIMARY KEY,
    EmployeeID int
);
CREATE INDEX TKQInfo_EmployeeID ON TKQInfo (EmployeeID);
GO

CREATE TABLE TKQRecess (
    KQRecessID int IDENTITY(1,1) PRIMARY KEY,
    EmployeeID int
);
CREATE INDEX TKQRecess_EmployeeID ON TKQRecess (EmployeeID);
GO

-- The built-in administrator: every right, empty password (stored hashed at its first login).
-- It takes key 1, the first value of the identity.
INSERT INTO TUser (UserCode, UserName, UserPassWord, ICPower, UserKQPower)
VALUES (N'admin', 'admin', '',
        '07FE007E001E007E001E01FE0F3E00000000000000000000000000000000',
        '11111111111111111111111111111111111000000000000000');
GO

-- Predefined permission 1, which every new person gets and which cannot be deleted: it
-- grants nothing (246 zeros: no door, elevator, floor or use count; then the end date as
-- yyyyMMddHHmmss; then an ordinary card, not every elevator) and ends 120 months from now.
-- It takes key 1, the first value of the identity. The program adds it, named from its
-- language resources, to a database that lacks it.
DECLARE @EndDate datetime = DATEADD(month, 120, GETDATE());
INSERT INTO TACCESS (AccessName, AcsSrting)
VALUES (N'默认权限',
        REPLICATE('0', 246) + CONVERT(char(8), @EndDate, 112)
        + REPLACE(CONVERT(char(8), @EndDate, 108), ':', '') + '0000');
GO
