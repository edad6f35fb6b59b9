-- Stand-in hospital databases on SQL Server (2017 or later): the four databases Station,
-- Patient_Data, Build_File and Medicare with their dbo tables, and the hospital's three
-- stored procedures. Batches are separated by lines holding only GO. Safe to run again:
-- every object is created only when it is missing (procedures are replaced).
-- SQL Server has no expression indexes, so the keys of the last-name, user-name and
-- numeric-Marker lookups are persisted computed columns with an index of their own.

IF DB_ID(N'Station') IS NULL CREATE DATABASE Station
GO
IF DB_ID(N'Patient_Data') IS NULL CREATE DATABASE Patient_Data
GO
IF DB_ID(N'Build_File') IS NULL CREATE DATABASE Build_File
GO
IF DB_ID(N'Medicare') IS NULL CREATE DATABASE Medicare
GO

USE Build_File
GO
IF OBJECT_ID(N'dbo.tbCoAddress', N'U') IS NULL
CREATE TABLE dbo.tbCoAddress (
    ZipCode  varchar(10) NOT NULL PRIMARY KEY,
    Town     varchar(80) NOT NULL,
    Province varchar(80) NOT NULL
)
GO
IF OBJECT_ID(N'dbo.tbCoRoom', N'U') IS NULL
CREATE TABLE dbo.tbCoRoom (
    RoomID   varchar(20) NOT NULL PRIMARY KEY,
    Station  varchar(40) NOT NULL,
    RoomType varchar(40) NULL
)
GO
IF OBJECT_ID(N'dbo.tbCoCivilStatus', N'U') IS NULL
CREATE TABLE dbo.tbCoCivilStatus (
    CivilStatusID varchar(5)  NOT NULL PRIMARY KEY,
    Description   varchar(40) NOT NULL
)
GO
IF OBJECT_ID(N'dbo.tbCoReligion', N'U') IS NULL
CREATE TABLE dbo.tbCoReligion (
    ReligionID  varchar(5)  NOT NULL PRIMARY KEY,
    Description varchar(60) NOT NULL
)
GO
IF OBJECT_ID(N'dbo.tbCoNationality', N'U') IS NULL
CREATE TABLE dbo.tbCoNationality (
    NationalityID varchar(5)  NOT NULL PRIMARY KEY,
    Description   varchar(60) NOT NULL
)
GO
IF OBJECT_ID(N'dbo.tbEmployee', N'U') IS NULL
CREATE TABLE dbo.tbEmployee (
    EmployeeCode varchar(20)  NOT NULL PRIMARY KEY,
    UserName     varchar(40)  NOT NULL,
    LastName     varchar(60)  NOT NULL,
    FirstName    varchar(60)  NOT NULL,
    MiddleName   varchar(60)  NULL,
    Position     varchar(60)  NULL,
    PasswordHash varchar(200) NOT NULL,
    FailedLogins int          NOT NULL DEFAULT 0,
    LockedUntil  varchar(30)  NULL,
    Active       int          NOT NULL DEFAULT 1,
    UserNameKey  AS UPPER(UserName) PERSISTED
)
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ixEmployeeUser')
CREATE UNIQUE INDEX ixEmployeeUser ON dbo.tbEmployee (UserNameKey)
GO
IF OBJECT_ID(N'dbo.tbEmployeeDept', N'U') IS NULL
CREATE TABLE dbo.tbEmployeeDept (
    EmployeeCode varchar(20) NOT NULL REFERENCES dbo.tbEmployee (EmployeeCode),
    DeptCode     varchar(5)  NOT NULL,
    PRIMARY KEY (EmployeeCode, DeptCode)
)
GO

USE Patient_Data
GO
IF OBJECT_ID(N'dbo.tbmaster', N'U') IS NULL
CREATE TABLE dbo.tbmaster (
    HospNum       varchar(20)  NOT NULL PRIMARY KEY,
    LastName      varchar(60)  NOT NULL,
    FirstName     varchar(60)  NULL,
    MiddleName    varchar(60)  NULL,
    Sex           varchar(1)   NULL,
    BirthDate     varchar(10)  NULL,
    CivilStatusID varchar(5)   NULL,
    ReligionID    varchar(5)   NULL,
    NationalityID varchar(5)   NULL,
    HouseStreet   varchar(120) NULL,
    Barangay      varchar(80)  NULL,
    ZipCode       varchar(10)  NULL,
    LastNameKey   AS UPPER(TRIM(LastName)) PERSISTED
)
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ixMasterLastName')
CREATE INDEX ixMasterLastName ON dbo.tbmaster (LastNameKey)
GO
IF OBJECT_ID(N'dbo.tbpatient', N'U') IS NULL
CREATE TABLE dbo.tbpatient (
    IDNum           varchar(20) NOT NULL PRIMARY KEY,
    HospNum         varchar(20) NOT NULL REFERENCES dbo.tbmaster (HospNum),
    AdmDate         varchar(30) NOT NULL,
    RoomID          varchar(20) NULL,
    AttendingDoctor varchar(80) NULL,
    DischargeDate   varchar(30) NULL
)
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ixPatientHospNum')
CREATE INDEX ixPatientHospNum ON dbo.tbpatient (HospNum)
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ixPatientDischarge')
CREATE INDEX ixPatientDischarge ON dbo.tbpatient (DischargeDate)
GO
IF OBJECT_ID(N'dbo.tbpatienthistory', N'U') IS NULL
CREATE TABLE dbo.tbpatienthistory (
    HistoryID      int IDENTITY(1, 1) NOT NULL PRIMARY KEY,
    IDNum          varchar(20)  NOT NULL,
    AdmDiagnosis   varchar(max) NULL,
    ChiefComplaint varchar(max) NULL,
    AdmImpression  varchar(max) NULL,
    CourseWard     varchar(max) NULL,
    FinalDiagnosis varchar(max) NULL
)
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ixHistoryIDNum')
CREATE INDEX ixHistoryIDNum ON dbo.tbpatienthistory (IDNum)
GO
IF OBJECT_ID(N'dbo.tbpatientimage', N'U') IS NULL
CREATE TABLE dbo.tbpatientimage (
    ImageID   int IDENTITY(1, 1) NOT NULL PRIMARY KEY,
    HospNum   varchar(20)    NULL,
    IDNum     varchar(20)    NOT NULL,
    DoctorID  varchar(20)    NULL,
    TransDate varchar(30)    NULL,
    FileName  varchar(60)    NOT NULL,
    FileType  varchar(30)    NULL,
    FileSize  smallint       NULL,
    imgnote   varchar(60)    NULL,
    PatImage  varbinary(max) NULL
)
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ixImageIDNumFile')
CREATE INDEX ixImageIDNumFile ON dbo.tbpatientimage (IDNum, FileName)
GO

-- The program's writes to these tables: its runtime role may run them and may not write
-- the tables itself (procedures owned by dbo reach dbo's tables through their ownership).
-- The nurse's course in the ward, written over the history's text of an admission.
CREATE OR ALTER PROCEDURE dbo.sp_Nurse_Update_CourseWard
    @CourseWard varchar(max),
    @IDNum      varchar(20)
AS
BEGIN
    UPDATE dbo.tbpatienthistory SET CourseWard = @CourseWard WHERE IDNum = @IDNum
END
GO

-- Stores the drawing of one view: the row of the (admission, file name) the last two
-- values name is replaced, or added where there is none. sp_Nurse_Add_PatientImage, which
-- the program calls when no changed row was counted, then adds none.
CREATE OR ALTER PROCEDURE dbo.sp_Nurse_Store_PatientImage
    @HospNum     varchar(20),
    @IDNum       varchar(20),
    @DoctorID    varchar(20),
    @TransDate   varchar(30),
    @FileName    varchar(60),
    @FileType    varchar(30),
    @FileSize    smallint,
    @imgnote     varchar(60),
    @PatImage    varbinary(max),
    @KeyIDNum    varchar(20),
    @KeyFileName varchar(60)
AS
BEGIN
    SET XACT_ABORT ON
    UPDATE dbo.tbpatientimage SET HospNum = @HospNum, IDNum = @IDNum, DoctorID = @DoctorID,
        TransDate = @TransDate, FileName = @FileName, FileType = @FileType, FileSize = @FileSize,
        imgnote = @imgnote, PatImage = @PatImage
     WHERE IDNum = @KeyIDNum AND FileName = @KeyFileName
    IF @@ROWCOUNT = 0
        INSERT INTO dbo.tbpatientimage (HospNum, IDNum, DoctorID, TransDate, FileName, FileType, FileSize,
            imgnote, PatImage)
        VALUES (@HospNum, @IDNum, @DoctorID, @TransDate, @FileName, @FileType, @FileSize, @imgnote, @PatImage)
END
GO

-- Adds the drawing of one view where none is stored yet.
CREATE OR ALTER PROCEDURE dbo.sp_Nurse_Add_PatientImage
    @HospNum   varchar(20),
    @IDNum     varchar(20),
    @DoctorID  varchar(20),
    @TransDate varchar(30),
    @FileName  varchar(60),
    @FileType  varchar(30),
    @FileSize  smallint,
    @imgnote   varchar(60),
    @PatImage  varbinary(max)
AS
BEGIN
    INSERT INTO dbo.tbpatientimage (HospNum, IDNum, DoctorID, TransDate, FileName, FileType, FileSize,
        imgnote, PatImage)
    SELECT @HospNum, @IDNum, @DoctorID, @TransDate, @FileName, @FileType, @FileSize, @imgnote, @PatImage
     WHERE NOT EXISTS (SELECT 1 FROM dbo.tbpatientimage WITH (UPDLOCK, HOLDLOCK)
                        WHERE IDNum = @IDNum AND FileName = @FileName)
END
GO

-- Removes the stored drawing of one view of an admission.
CREATE OR ALTER PROCEDURE dbo.sp_Nurse_Delete_PatientImage
    @IDNum    varchar(20),
    @FileName varchar(60)
AS
BEGIN
    DELETE FROM dbo.tbpatientimage WHERE IDNum = @IDNum AND FileName = @FileName
END
GO

USE Station
GO
IF OBJECT_ID(N'dbo.tbNurseProfile', N'U') IS NULL
CREATE TABLE dbo.tbNurseProfile (
    IDNum          varchar(20)  NOT NULL PRIMARY KEY,
    HospNum        varchar(20)  NULL,
    briefhistory   varchar(max) NULL,
    PEskin         varchar(max) NULL,
    PEheadneck     varchar(max) NULL,
    PEthorax       varchar(max) NULL,
    PEabdomen      varchar(max) NULL,
    PEextremeties  varchar(max) NULL,
    PElympnodes    varchar(max) NULL,
    PEgenitalia    varchar(max) NULL,
    PErectal       varchar(max) NULL,
    PEneurological varchar(max) NULL,
    CourseWard     varchar(max) NULL,
    ChiefComplaint varchar(max) NULL,
    AdmDiagnosis   varchar(max) NULL,
    Impression     varchar(max) NULL,
    EmployeeCode   varchar(20)  NULL,
    Others         varchar(max) NULL,
    GeneralSurvey  varchar(max) NULL,
    TransDate      varchar(30)  NULL
)
GO
IF OBJECT_ID(N'dbo.tbNurseVitalSigns', N'U') IS NULL
CREATE TABLE dbo.tbNurseVitalSigns (
    IDNum        varchar(20) NOT NULL,
    Marker       varchar(10) NOT NULL,
    BP           varchar(20) NULL,
    Temperature  varchar(10) NULL,
    PulseRate    varchar(10) NULL,
    RespRate     varchar(10) NULL,
    O2Sat        varchar(20) NULL,
    EmployeeCode varchar(20) NULL,
    TransDate    varchar(30) NULL,
    MarkerNumber AS CAST(Marker AS int) PERSISTED,
    PRIMARY KEY (IDNum, Marker)
)
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ixVitalSignsMarker')
CREATE INDEX ixVitalSignsMarker ON dbo.tbNurseVitalSigns (IDNum, MarkerNumber)
GO

-- Adds a taking of vital signs with the next numeric Marker; never overwrites one.
CREATE OR ALTER PROCEDURE dbo.sp_Nurse_UpdateVitalSigns
    @IDNum        varchar(20),
    @BP           varchar(20),
    @Temperature  varchar(10),
    @PulseRate    varchar(10),
    @RespRate     varchar(10),
    @EmployeeCode varchar(20),
    @O2Sat        varchar(20)
AS
BEGIN
    SET NOCOUNT ON
    SET XACT_ABORT ON
    BEGIN TRANSACTION
    DECLARE @next int
    -- The range lock keeps two workstations saving the same admission from picking one Marker.
    SELECT @next = ISNULL(MAX(MarkerNumber), 0) + 1
      FROM dbo.tbNurseVitalSigns WITH (UPDLOCK, HOLDLOCK)
     WHERE IDNum = @IDNum
    INSERT INTO dbo.tbNurseVitalSigns
        (IDNum, Marker, BP, Temperature, PulseRate, RespRate, O2Sat, EmployeeCode, TransDate)
    VALUES (@IDNum, CAST(@next AS varchar(10)), @BP, @Temperature, @PulseRate, @RespRate, @O2Sat,
            @EmployeeCode, CONVERT(varchar(23), GETDATE(), 121))
    COMMIT TRANSACTION
END
GO

-- Inserts or replaces the nurse's admission record of an admission.
CREATE OR ALTER PROCEDURE dbo.sp_Nurse_Save_AdmissionRecord
    @HospNum        varchar(20),
    @IDNum          varchar(20),
    @briefhistory   varchar(max),
    @PEskin         varchar(max),
    @PEheadneck     varchar(max),
    @PEthorax       varchar(max),
    @PEabdomen      varchar(max),
    @PEextremeties  varchar(max),
    @PElympnodes    varchar(max),
    @PEgenitalia    varchar(max),
    @PErectal       varchar(max),
    @PEneurological varchar(max),
    @CourseWard     varchar(max),
    @ChiefComplaint varchar(max),
    @AdmDiagnosis   varchar(max),
    @Impression     varchar(max),
    @EmployeeCode   varchar(20),
    @Others         varchar(max),
    @GeneralSurvey  varchar(max)
AS
BEGIN
    SET NOCOUNT ON
    SET XACT_ABORT ON
    DECLARE @now varchar(30) = CONVERT(varchar(23), GETDATE(), 121)
    BEGIN TRANSACTION
    UPDATE dbo.tbNurseProfile WITH (UPDLOCK, SERIALIZABLE)
       SET HospNum = @HospNum, briefhistory = @briefhistory, PEskin = @PEskin, PEheadneck = @PEheadneck,
           PEthorax = @PEthorax, PEabdomen = @PEabdomen, PEextremeties = @PEextremeties,
           PElympnodes = @PElympnodes, PEgenitalia = @PEgenitalia, PErectal = @PErectal,
           PEneurological = @PEneurological, CourseWard = @CourseWard, ChiefComplaint = @ChiefComplaint,
           AdmDiagnosis = @AdmDiagnosis, Impression = @Impression, EmployeeCode = @EmployeeCode,
           Others = @Others, GeneralSurvey = @GeneralSurvey, TransDate = @now
     WHERE IDNum = @IDNum
    IF @@ROWCOUNT = 0
        INSERT INTO dbo.tbNurseProfile (HospNum, IDNum, briefhistory, PEskin, PEheadneck, PEthorax,
            PEabdomen, PEextremeties, PElympnodes, PEgenitalia, PErectal, PEneurological, CourseWard,
            ChiefComplaint, AdmDiagnosis, Impression, EmployeeCode, Others, GeneralSurvey, TransDate)
        VALUES (@HospNum, @IDNum, @briefhistory, @PEskin, @PEheadneck, @PEthorax, @PEabdomen,
            @PEextremeties, @PElympnodes, @PEgenitalia, @PErectal, @PEneurological, @CourseWard,
            @ChiefComplaint, @AdmDiagnosis, @Impression, @EmployeeCode, @Others, @GeneralSurvey, @now)
    COMMIT TRANSACTION
END
GO

USE Medicare
GO
IF OBJECT_ID(N'dbo.tbOperationsDone', N'U') IS NULL
CREATE TABLE dbo.tbOperationsDone (
    OperationID   int IDENTITY(1, 1) NOT NULL PRIMARY KEY,
    IDNum         varchar(20)  NOT NULL,
    OperationDate varchar(30)  NULL,
    Operation     varchar(max) NOT NULL,
    Surgeon       varchar(80)  NULL
)
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ixOperationsIDNum')
CREATE INDEX ixOperationsIDNum ON dbo.tbOperationsDone (IDNum)
GO
IF OBJECT_ID(N'dbo.tbDischargeInstruction', N'U') IS NULL
CREATE TABLE dbo.tbDischargeInstruction (
    IDNum        varchar(20)  NOT NULL PRIMARY KEY,
    Instructions varchar(max) NULL,
    FollowUp     varchar(max) NULL
)
GO
IF OBJECT_ID(N'dbo.tbDischargeMedication', N'U') IS NULL
CREATE TABLE dbo.tbDischargeMedication (
    MedicationID int IDENTITY(1, 1) NOT NULL PRIMARY KEY,
    IDNum        varchar(20)  NOT NULL,
    Medicine     varchar(max) NOT NULL,
    Dosage       varchar(60)  NULL,
    Frequency    varchar(60)  NULL
)
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ixMedicationIDNum')
CREATE INDEX ixMedicationIDNum ON dbo.tbDischargeMedication (IDNum)
GO

-- The four counts of the discharge checklist, in one row.
CREATE OR ALTER PROCEDURE dbo.sp_Medic_GetForm3_Discharge
    @IDNum varchar(20)
AS
BEGIN
    SET NOCOUNT ON
    SELECT
        (SELECT COUNT(*) FROM Patient_Data.dbo.tbpatienthistory h
          WHERE h.IDNum = @IDNum AND LTRIM(RTRIM(ISNULL(h.FinalDiagnosis, ''))) <> '') AS FinalDiagnosisCount,
        (SELECT COUNT(*) FROM Patient_Data.dbo.tbpatienthistory h
          WHERE h.IDNum = @IDNum AND LTRIM(RTRIM(ISNULL(h.CourseWard, ''))) <> '') AS CourseCount,
        (SELECT COUNT(*) FROM dbo.tbOperationsDone o WHERE o.IDNum = @IDNum) AS ProceduresCount,
        (SELECT COUNT(*) FROM dbo.tbDischargeMedication d WHERE d.IDNum = @IDNum) AS Meds
END
GO
