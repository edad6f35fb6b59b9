-- The program's own record of what a taking holds beyond the hospital's vital-signs table:
-- air or oxygen, consciousness (ACVPU), the SpO2 scale in force, pain, weight, height and
-- capillary glucose, one row per taking under its Marker; and the nurse's response to an
-- early warning score that asked for one. Additive: no hospital table is touched. Rows are
-- only ever added: a taking is never overwritten, nor an answer.
USE Station
GO
IF OBJECT_ID(N'dbo.tbNurseObservation', N'U') IS NULL
CREATE TABLE dbo.tbNurseObservation (
    IDNum         varchar(20)  NOT NULL,
    Marker        varchar(10)  NOT NULL,
    Oxygen        varchar(10)  NULL,
    OxygenRate    varchar(10)  NULL,
    OxygenUnit    varchar(10)  NULL,
    OxygenDevice  varchar(40)  NULL,
    Consciousness varchar(1)   NULL,
    Spo2Scale     varchar(1)   NOT NULL,
    ScaleSetBy    varchar(20)  NULL,
    ScaleSetAt    varchar(30)  NULL,
    PainScore     varchar(10)  NULL,
    WeightKg      varchar(10)  NULL,
    HeightCm      varchar(10)  NULL,
    GlucoseMmol   varchar(10)  NULL,
    EmployeeCode  varchar(20)  NOT NULL,
    RecordedAt    varchar(30)  NOT NULL
)
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ixNurseObservation')
CREATE UNIQUE INDEX ixNurseObservation ON dbo.tbNurseObservation (IDNum, Marker)
GO
IF OBJECT_ID(N'dbo.trNurseObservationAppendOnly', N'TR') IS NULL
EXEC (N'CREATE TRIGGER dbo.trNurseObservationAppendOnly ON dbo.tbNurseObservation
INSTEAD OF UPDATE, DELETE AS BEGIN RAISERROR (N''observations are only ever added'', 16, 1); END')
GO
IF OBJECT_ID(N'dbo.tbNurseEscalation', N'U') IS NULL
CREATE TABLE dbo.tbNurseEscalation (
    IDNum        varchar(20)   NOT NULL,
    Marker       varchar(10)   NOT NULL,
    Score        varchar(10)   NOT NULL,
    Risk         varchar(20)   NOT NULL,
    Response     varchar(100)  NOT NULL,
    Detail       varchar(1000) NULL,
    EmployeeCode varchar(20)   NOT NULL,
    AnsweredAt   varchar(30)   NOT NULL
)
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ixNurseEscalation')
CREATE INDEX ixNurseEscalation ON dbo.tbNurseEscalation (IDNum, Marker)
GO
IF OBJECT_ID(N'dbo.trNurseEscalationAppendOnly', N'TR') IS NULL
EXEC (N'CREATE TRIGGER dbo.trNurseEscalationAppendOnly ON dbo.tbNurseEscalation
INSTEAD OF UPDATE, DELETE AS BEGIN RAISERROR (N''escalation answers are only ever added'', 16, 1); END')
GO
