-- The program's own record of out-of-range and changed vital signs a nurse confirmed:
-- one row per value answered Yes, under the taking it was saved with. Additive: no
-- hospital table is touched. Rows are only ever added.
USE Station
GO
IF OBJECT_ID(N'dbo.tbNurseVitalSignConfirmation', N'U') IS NULL
CREATE TABLE dbo.tbNurseVitalSignConfirmation (
    IDNum          varchar(20)  NOT NULL,
    Marker         varchar(10)  NOT NULL,
    VitalSign      varchar(20)  NOT NULL,
    ConfirmedValue varchar(20)  NULL,
    RuleName       varchar(10)  NOT NULL,
    Bound          varchar(30)  NOT NULL,
    PreviousValue  varchar(20)  NULL,
    EmployeeCode   varchar(20)  NOT NULL,
    ConfirmedAt    varchar(30)  NOT NULL
)
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ixVitalSignConfirmation')
CREATE INDEX ixVitalSignConfirmation ON dbo.tbNurseVitalSignConfirmation (IDNum, Marker)
GO
IF OBJECT_ID(N'dbo.trVitalSignConfirmationAppendOnly', N'TR') IS NULL
EXEC (N'CREATE TRIGGER dbo.trVitalSignConfirmationAppendOnly ON dbo.tbNurseVitalSignConfirmation
INSTEAD OF UPDATE, DELETE AS BEGIN RAISERROR (N''confirmations are only ever added'', 16, 1); END')
GO
