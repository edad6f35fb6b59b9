-- The saves a workstation kept while the server could not be reached, once applied: one row
-- per outbox id, written in the transaction that applied it, so that a save sent twice (its
-- answer lost) is applied once. A window's own Save writes its id here too, without Marker or
-- Revision, so that its kept copy (the COMMIT's answer lost) is found applied. The station's time of the save is read from here beside the
-- hospital's vital signs (by the taking's Marker) and the record's revisions (by Revision). Additive: no hospital table is touched. Rows are only ever added.
USE Station
GO
IF OBJECT_ID(N'dbo.tbNurseOutboxApplied', N'U') IS NULL
CREATE TABLE dbo.tbNurseOutboxApplied (
    OutboxID     varchar(40)  NOT NULL PRIMARY KEY,
    IDNum        varchar(20)  NOT NULL,
    Marker       varchar(10)  NULL,
    Revision     int          NULL,
    TakenAt      varchar(30)  NOT NULL,
    KeptAt       varchar(30)  NOT NULL,
    SentAt       varchar(30)  NOT NULL,
    EmployeeCode varchar(20)  NOT NULL,
    Workstation  varchar(64)  NOT NULL
)
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ixOutboxAppliedTaking')
CREATE INDEX ixOutboxAppliedTaking ON dbo.tbNurseOutboxApplied (IDNum, Marker)
GO
IF OBJECT_ID(N'dbo.trOutboxAppliedAppendOnly', N'TR') IS NULL
EXEC (N'CREATE TRIGGER dbo.trOutboxAppliedAppendOnly ON dbo.tbNurseOutboxApplied
INSTEAD OF UPDATE, DELETE AS BEGIN RAISERROR (N''applied kept saves are only ever added'', 16, 1); END')
GO
