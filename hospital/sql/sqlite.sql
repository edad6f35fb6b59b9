-- Stand-in hospital databases on SQLite: four files attached as the schemas
-- Station, Patient_Data, Build_File and Medicare. Statements end with a semicolon at
-- the end of a line. The three stored procedures are statements of the program's
-- catalogue on this engine.

CREATE TABLE IF NOT EXISTS Build_File.tbCoAddress (
    ZipCode     TEXT PRIMARY KEY,
    Town        TEXT NOT NULL,
    Province    TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS Build_File.tbCoRoom (
    RoomID      TEXT PRIMARY KEY,
    Station     TEXT NOT NULL,
    RoomType    TEXT
);
CREATE TABLE IF NOT EXISTS Build_File.tbCoCivilStatus (
    CivilStatusID TEXT PRIMARY KEY,
    Description   TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS Build_File.tbCoReligion (
    ReligionID  TEXT PRIMARY KEY,
    Description TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS Build_File.tbCoNationality (
    NationalityID TEXT PRIMARY KEY,
    Description   TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS Build_File.tbEmployee (
    EmployeeCode TEXT PRIMARY KEY,
    UserName     TEXT NOT NULL,
    LastName     TEXT NOT NULL,
    FirstName    TEXT NOT NULL,
    MiddleName   TEXT,
    Position     TEXT,
    PasswordHash TEXT NOT NULL,
    FailedLogins INTEGER NOT NULL DEFAULT 0,
    LockedUntil  TEXT,
    Active       INTEGER NOT NULL DEFAULT 1
);
CREATE UNIQUE INDEX IF NOT EXISTS Build_File.ixEmployeeUser ON tbEmployee (UPPER(UserName));
CREATE TABLE IF NOT EXISTS Build_File.tbEmployeeDept (
    EmployeeCode TEXT NOT NULL REFERENCES tbEmployee (EmployeeCode),
    DeptCode     TEXT NOT NULL,
    PRIMARY KEY (EmployeeCode, DeptCode)
);

CREATE TABLE IF NOT EXISTS Patient_Data.tbmaster (
    HospNum       TEXT PRIMARY KEY,
    LastName      TEXT NOT NULL,
    FirstName     TEXT,
    MiddleName    TEXT,
    Sex           TEXT,
    BirthDate     TEXT,
    CivilStatusID TEXT,
    ReligionID    TEXT,
    NationalityID TEXT,
    HouseStreet   TEXT,
    Barangay      TEXT,
    ZipCode       TEXT
);
CREATE INDEX IF NOT EXISTS Patient_Data.ixMasterLastName ON tbmaster (UPPER(TRIM(LastName)));
CREATE TABLE IF NOT EXISTS Patient_Data.tbpatient (
    IDNum          TEXT PRIMARY KEY,
    HospNum        TEXT NOT NULL REFERENCES tbmaster (HospNum),
    AdmDate        TEXT NOT NULL,
    RoomID         TEXT,
    AttendingDoctor TEXT,
    DischargeDate  TEXT
);
CREATE INDEX IF NOT EXISTS Patient_Data.ixPatientHospNum ON tbpatient (HospNum);
-- The patients still admitted (no discharge date) are a small part of all admissions.
CREATE INDEX IF NOT EXISTS Patient_Data.ixPatientDischarge ON tbpatient (DischargeDate);
CREATE TABLE IF NOT EXISTS Patient_Data.tbpatienthistory (
    HistoryID      INTEGER PRIMARY KEY,
    IDNum          TEXT NOT NULL,
    AdmDiagnosis   TEXT,
    ChiefComplaint TEXT,
    AdmImpression  TEXT,
    CourseWard     TEXT,
    FinalDiagnosis TEXT
);
CREATE INDEX IF NOT EXISTS Patient_Data.ixHistoryIDNum ON tbpatienthistory (IDNum);
CREATE TABLE IF NOT EXISTS Patient_Data.tbpatientimage (
    ImageID   INTEGER PRIMARY KEY,
    HospNum   TEXT,
    IDNum     TEXT NOT NULL,
    DoctorID  TEXT,
    TransDate TEXT,
    FileName  TEXT NOT NULL,
    FileType  TEXT,
    FileSize  INTEGER,
    imgnote   TEXT,
    PatImage  BLOB
);
CREATE INDEX IF NOT EXISTS Patient_Data.ixImageIDNumFile ON tbpatientimage (IDNum, FileName);

CREATE TABLE IF NOT EXISTS Station.tbNurseProfile (
    IDNum          TEXT PRIMARY KEY,
    HospNum        TEXT,
    briefhistory   TEXT,
    PEskin         TEXT,
    PEheadneck     TEXT,
    PEthorax       TEXT,
    PEabdomen      TEXT,
    PEextremeties  TEXT,
    PElympnodes    TEXT,
    PEgenitalia    TEXT,
    PErectal       TEXT,
    PEneurological TEXT,
    CourseWard     TEXT,
    ChiefComplaint TEXT,
    AdmDiagnosis   TEXT,
    Impression     TEXT,
    EmployeeCode   TEXT,
    Others         TEXT,
    GeneralSurvey  TEXT,
    TransDate      TEXT
);
CREATE TABLE IF NOT EXISTS Station.tbNurseVitalSigns (
    IDNum        TEXT NOT NULL,
    Marker       TEXT NOT NULL,
    BP           TEXT,
    Temperature  TEXT,
    PulseRate    TEXT,
    RespRate     TEXT,
    O2Sat        TEXT,
    EmployeeCode TEXT,
    TransDate    TEXT,
    PRIMARY KEY (IDNum, Marker)
);
-- Written as the program's ORDER BY writes it (Cast(Marker as Int)): SQLite matches an
-- indexed expression only when it is the same expression, type name included.
CREATE INDEX IF NOT EXISTS Station.ixVitalSignsMarker ON tbNurseVitalSigns (IDNum, CAST(Marker AS Int));

CREATE TABLE IF NOT EXISTS Medicare.tbOperationsDone (
    OperationID   INTEGER PRIMARY KEY,
    IDNum         TEXT NOT NULL,
    OperationDate TEXT,
    Operation     TEXT NOT NULL,
    Surgeon       TEXT
);
CREATE INDEX IF NOT EXISTS Medicare.ixOperationsIDNum ON tbOperationsDone (IDNum);
CREATE TABLE IF NOT EXISTS Medicare.tbDischargeInstruction (
    IDNum        TEXT PRIMARY KEY,
    Instructions TEXT,
    FollowUp     TEXT
);
CREATE TABLE IF NOT EXISTS Medicare.tbDischargeMedication (
    MedicationID INTEGER PRIMARY KEY,
    IDNum        TEXT NOT NULL,
    Medicine     TEXT NOT NULL,
    Dosage       TEXT,
    Frequency    TEXT
);
CREATE INDEX IF NOT EXISTS Medicare.ixMedicationIDNum ON tbDischargeMedication (IDNum);
