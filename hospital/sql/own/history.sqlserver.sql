-- The record's history, the program's own tables beside the hospital's (which they never
-- alter): the revisions of the nurse's admission record and the audit trail. Times are
-- UTC, ISO 8601. Batches are separated by lines holding only GO. Safe to run again.
-- Append-only: UPDATE and DELETE are denied to every user, and a trigger refuses them
-- for the owner too, whom a DENY does not reach.

USE Station
GO
IF OBJECT_ID(N'dbo.tbNurseProfileRevision', N'U') IS NULL
CREATE TABLE dbo.tbNurseProfileRevision (
    IDNum        varchar(20)   NOT NULL,
    Revision     int           NOT NULL,
    Kind         varchar(10)   NOT NULL,
    Fields       nvarchar(max) NOT NULL,
    EmployeeCode varchar(20)   NOT NULL,
    Workstation  nvarchar(64)  NOT NULL,
    SavedAt      varchar(30)   NOT NULL,
    PRIMARY KEY (IDNum, Revision)
)
GO
IF OBJECT_ID(N'dbo.tbAuditEvent', N'U') IS NULL
CREATE TABLE dbo.tbAuditEvent (
    EventID      bigint IDENTITY(1, 1) NOT NULL PRIMARY KEY,
    EventAt      varchar(30)   NOT NULL,
    Event        varchar(30)   NOT NULL,
    EmployeeCode nvarchar(60)  NOT NULL,
    Workstation  nvarchar(64)  NOT NULL,
    IDNum        varchar(20)   NULL,
    Detail       nvarchar(200) NULL
)
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ixAuditEventIDNum' AND object_id = OBJECT_ID(N'dbo.tbAuditEvent'))
CREATE INDEX ixAuditEventIDNum ON dbo.tbAuditEvent (IDNum, EventAt)
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ixAuditEventEmployee' AND object_id = OBJECT_ID(N'dbo.tbAuditEvent'))
CREATE INDEX ixAuditEventEmployee ON dbo.tbAuditEvent (EmployeeCode, EventAt)
GO
CREATE OR ALTER TRIGGER dbo.trNurseProfileRevisionAppendOnly ON dbo.tbNurseProfileRevision
INSTEAD OF UPDATE, DELETE AS
BEGIN
    THROW 50001, N'A revision of the record is never changed or deleted.', 1;
END
GO
CREATE OR ALTER TRIGGER dbo.trAuditEventAppendOnly ON dbo.tbAuditEvent
INSTEAD OF UPDATE, DELETE AS
BEGIN
    THROW 50001, N'An audit event is never changed or deleted.', 1;
END
GO
DENY UPDATE, DELETE ON dbo.tbNurseProfileRevision TO public
GO
DENY UPDATE, DELETE ON dbo.tbAuditEvent TO public
GO
