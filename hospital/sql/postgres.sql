-- Stand-in hospital databases on PostgreSQL: one database with the four schemas
-- station, patient_data, build_file and medicare. The hospital's three stored
-- procedures are functions, called with SELECT (a prepared statement cannot CALL).
-- Every write of the program to a hospital table goes through a function that runs as
-- its owner (SECURITY DEFINER, with a search_path that no caller can put a table of its
-- own in front of), so the program's runtime role holds no UPDATE or INSERT on them.

-- Re-running the script is normal; its "already exists, skipping" notices are noise.
SET client_min_messages = warning;

CREATE SCHEMA IF NOT EXISTS Station;
CREATE SCHEMA IF NOT EXISTS Patient_Data;
CREATE SCHEMA IF NOT EXISTS Build_File;
CREATE SCHEMA IF NOT EXISTS Medicare;

CREATE TABLE IF NOT EXISTS Build_File.tbCoAddress (
    ZipCode  varchar(10) PRIMARY KEY,
    Town     varchar(80) NOT NULL,
    Province varchar(80) NOT NULL
);
CREATE TABLE IF NOT EXISTS Build_File.tbCoRoom (
    RoomID   varchar(20) PRIMARY KEY,
    Station  varchar(40) NOT NULL,
    RoomType varchar(40)
);
CREATE TABLE IF NOT EXISTS Build_File.tbCoCivilStatus (
    CivilStatusID varchar(5) PRIMARY KEY,
    Description   varchar(40) NOT NULL
);
CREATE TABLE IF NOT EXISTS Build_File.tbCoReligion (
    ReligionID  varchar(5) PRIMARY KEY,
    Description varchar(60) NOT NULL
);
CREATE TABLE IF NOT EXISTS Build_File.tbCoNationality (
    NationalityID varchar(5) PRIMARY KEY,
    Description   varchar(60) NOT NULL
);
CREATE TABLE IF NOT EXISTS Build_File.tbEmployee (
    EmployeeCode varchar(20) PRIMARY KEY,
    UserName     varchar(40) NOT NULL,
    LastName     varchar(60) NOT NULL,
    FirstName    varchar(60) NOT NULL,
    MiddleName   varchar(60),
    Position     varchar(60),
    PasswordHash varchar(200) NOT NULL,
    FailedLogins integer NOT NULL DEFAULT 0,
    LockedUntil  varchar(30),
    Active       integer NOT NULL DEFAULT 1
);
CREATE UNIQUE INDEX IF NOT EXISTS ixEmployeeUser ON Build_File.tbEmployee (UPPER(UserName));
CREATE TABLE IF NOT EXISTS Build_File.tbEmployeeDept (
    EmployeeCode varchar(20) NOT NULL REFERENCES Build_File.tbEmployee (EmployeeCode),
    DeptCode     varchar(5) NOT NULL,
    PRIMARY KEY (EmployeeCode, DeptCode)
);

CREATE TABLE IF NOT EXISTS Patient_Data.tbmaster (
    HospNum       varchar(20) PRIMARY KEY,
    LastName      varchar(60) NOT NULL,
    FirstName     varchar(60),
    MiddleName    varchar(60),
    Sex           varchar(1),
    BirthDate     varchar(10),
    CivilStatusID varchar(5),
    ReligionID    varchar(5),
    NationalityID varchar(5),
    HouseStreet   varchar(120),
    Barangay      varchar(80),
    ZipCode       varchar(10)
);
CREATE INDEX IF NOT EXISTS ixMasterLastName ON Patient_Data.tbmaster (UPPER(TRIM(LastName)));
CREATE TABLE IF NOT EXISTS Patient_Data.tbpatient (
    IDNum           varchar(20) PRIMARY KEY,
    HospNum         varchar(20) NOT NULL REFERENCES Patient_Data.tbmaster (HospNum),
    AdmDate         varchar(30) NOT NULL,
    RoomID          varchar(20),
    AttendingDoctor varchar(80),
    DischargeDate   varchar(30)
);
CREATE INDEX IF NOT EXISTS ixPatientHospNum ON Patient_Data.tbpatient (HospNum);
-- The patients still admitted (no discharge date) are a small part of all admissions.
CREATE INDEX IF NOT EXISTS ixPatientDischarge ON Patient_Data.tbpatient (DischargeDate);
CREATE TABLE IF NOT EXISTS Patient_Data.tbpatienthistory (
    HistoryID      serial PRIMARY KEY,
    IDNum          varchar(20) NOT NULL,
    AdmDiagnosis   text,
    ChiefComplaint text,
    AdmImpression  text,
    CourseWard     text,
    FinalDiagnosis text
);
CREATE INDEX IF NOT EXISTS ixHistoryIDNum ON Patient_Data.tbpatienthistory (IDNum);
CREATE TABLE IF NOT EXISTS Patient_Data.tbpatientimage (
    ImageID   serial PRIMARY KEY,
    HospNum   varchar(20),
    IDNum     varchar(20) NOT NULL,
    DoctorID  varchar(20),
    TransDate varchar(30),
    FileName  varchar(60) NOT NULL,
    FileType  varchar(30),
    FileSize  smallint,
    imgnote   varchar(60),
    PatImage  bytea
);
CREATE INDEX IF NOT EXISTS ixImageIDNumFile ON Patient_Data.tbpatientimage (IDNum, FileName);

CREATE TABLE IF NOT EXISTS Station.tbNurseProfile (
    IDNum          varchar(20) PRIMARY KEY,
    HospNum        varchar(20),
    briefhistory   text,
    PEskin         text,
    PEheadneck     text,
    PEthorax       text,
    PEabdomen      text,
    PEextremeties  text,
    PElympnodes    text,
    PEgenitalia    text,
    PErectal       text,
    PEneurological text,
    CourseWard     text,
    ChiefComplaint text,
    AdmDiagnosis   text,
    Impression     text,
    EmployeeCode   varchar(20),
    Others         text,
    GeneralSurvey  text,
    TransDate      varchar(30)
);
CREATE TABLE IF NOT EXISTS Station.tbNurseVitalSigns (
    IDNum        varchar(20) NOT NULL,
    Marker       varchar(10) NOT NULL,
    BP           varchar(20),
    Temperature  varchar(10),
    PulseRate    varchar(10),
    RespRate     varchar(10),
    O2Sat        varchar(20),
    EmployeeCode varchar(20),
    TransDate    varchar(30),
    PRIMARY KEY (IDNum, Marker)
);
CREATE INDEX IF NOT EXISTS ixVitalSignsMarker ON Station.tbNurseVitalSigns (IDNum, (CAST(Marker AS integer)));

CREATE TABLE IF NOT EXISTS Medicare.tbOperationsDone (
    OperationID   serial PRIMARY KEY,
    IDNum         varchar(20) NOT NULL,
    OperationDate varchar(30),
    Operation     text NOT NULL,
    Surgeon       varchar(80)
);
CREATE INDEX IF NOT EXISTS ixOperationsIDNum ON Medicare.tbOperationsDone (IDNum);
CREATE TABLE IF NOT EXISTS Medicare.tbDischargeInstruction (
    IDNum        varchar(20) PRIMARY KEY,
    Instructions text,
    FollowUp     text
);
CREATE TABLE IF NOT EXISTS Medicare.tbDischargeMedication (
    MedicationID serial PRIMARY KEY,
    IDNum        varchar(20) NOT NULL,
    Medicine     text NOT NULL,
    Dosage       varchar(60),
    Frequency    varchar(60)
);
CREATE INDEX IF NOT EXISTS ixMedicationIDNum ON Medicare.tbDischargeMedication (IDNum);

-- Adds a taking of vital signs with the next numeric Marker; never overwrites one.
CREATE OR REPLACE FUNCTION Station.sp_Nurse_UpdateVitalSigns(
    p_idnum text, p_bp text, p_temperature text, p_pulserate text, p_resprate text,
    p_employee text, p_o2sat text)
RETURNS void LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    next_marker integer;
BEGIN
    -- Two workstations saving the same admission must not pick the same Marker.
    PERFORM pg_advisory_xact_lock(hashtext('tbNurseVitalSigns:' || p_idnum));
    SELECT COALESCE(MAX(CAST(Marker AS integer)), 0) + 1 INTO next_marker
      FROM Station.tbNurseVitalSigns WHERE IDNum = p_idnum;
    INSERT INTO Station.tbNurseVitalSigns
        (IDNum, Marker, BP, Temperature, PulseRate, RespRate, O2Sat, EmployeeCode, TransDate)
    VALUES (p_idnum, CAST(next_marker AS text), p_bp, p_temperature, p_pulserate, p_resprate, p_o2sat,
            p_employee, to_char(localtimestamp, 'YYYY-MM-DD HH24:MI:SS.MS'));
END
$$;

-- Inserts or replaces the nurse's admission record of an admission.
CREATE OR REPLACE FUNCTION Station.sp_Nurse_Save_AdmissionRecord(
    p_hospnum text, p_idnum text, p_briefhistory text, p_skin text, p_headneck text, p_thorax text,
    p_abdomen text, p_extremeties text, p_lympnodes text, p_genitalia text, p_rectal text,
    p_neurological text, p_courseward text, p_chiefcomplaint text, p_admdiagnosis text,
    p_impression text, p_employee text, p_others text, p_generalsurvey text)
RETURNS void LANGUAGE sql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
    INSERT INTO Station.tbNurseProfile (HospNum, IDNum, briefhistory, PEskin, PEheadneck, PEthorax,
        PEabdomen, PEextremeties, PElympnodes, PEgenitalia, PErectal, PEneurological, CourseWard,
        ChiefComplaint, AdmDiagnosis, Impression, EmployeeCode, Others, GeneralSurvey, TransDate)
    VALUES (p_hospnum, p_idnum, p_briefhistory, p_skin, p_headneck, p_thorax, p_abdomen, p_extremeties,
        p_lympnodes, p_genitalia, p_rectal, p_neurological, p_courseward, p_chiefcomplaint,
        p_admdiagnosis, p_impression, p_employee, p_others, p_generalsurvey,
        to_char(localtimestamp, 'YYYY-MM-DD HH24:MI:SS.MS'))
    ON CONFLICT (IDNum) DO UPDATE SET HospNum = excluded.HospNum, briefhistory = excluded.briefhistory,
        PEskin = excluded.PEskin, PEheadneck = excluded.PEheadneck, PEthorax = excluded.PEthorax,
        PEabdomen = excluded.PEabdomen, PEextremeties = excluded.PEextremeties,
        PElympnodes = excluded.PElympnodes, PEgenitalia = excluded.PEgenitalia,
        PErectal = excluded.PErectal, PEneurological = excluded.PEneurological,
        CourseWard = excluded.CourseWard, ChiefComplaint = excluded.ChiefComplaint,
        AdmDiagnosis = excluded.AdmDiagnosis, Impression = excluded.Impression,
        EmployeeCode = excluded.EmployeeCode, Others = excluded.Others,
        GeneralSurvey = excluded.GeneralSurvey, TransDate = excluded.TransDate;
$$;

-- The four counts of the discharge checklist.
CREATE OR REPLACE FUNCTION Medicare.sp_Medic_GetForm3_Discharge(p_idnum text)
RETURNS TABLE (FinalDiagnosisCount integer, CourseCount integer, ProceduresCount integer, Meds integer)
LANGUAGE sql STABLE AS $$
    SELECT
        (SELECT COUNT(*) FROM Patient_Data.tbpatienthistory h
          WHERE h.IDNum = p_idnum AND TRIM(COALESCE(h.FinalDiagnosis, '')) <> '')::integer,
        (SELECT COUNT(*) FROM Patient_Data.tbpatienthistory h
          WHERE h.IDNum = p_idnum AND TRIM(COALESCE(h.CourseWard, '')) <> '')::integer,
        (SELECT COUNT(*) FROM Medicare.tbOperationsDone o WHERE o.IDNum = p_idnum)::integer,
        (SELECT COUNT(*) FROM Medicare.tbDischargeMedication d WHERE d.IDNum = p_idnum)::integer;
$$;

-- The nurse's course in the ward, written over the history's text of an admission.
-- A row per changed row: the call's row count says, as the plain UPDATE's would, whether
-- the history changed (an update that changed nothing leaves no revision).
CREATE OR REPLACE FUNCTION Patient_Data.sp_Nurse_Update_CourseWard(p_courseward text, p_idnum text)
RETURNS SETOF text LANGUAGE sql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
    UPDATE Patient_Data.tbpatienthistory SET CourseWard = p_courseward WHERE IDNum = p_idnum
    RETURNING IDNum::text;
$$;

-- Stores the drawing of one view of an admission: the row of the (admission, file name)
-- the last two values name is replaced, or added where there is none. The table has no
-- unique key to insert-or-update on, and it is not ours to add one. Its call answers one
-- row, which the program counts as the view stored, so it adds none after it
-- (sp_Nurse_Add_PatientImage is the insert of the engines whose update counts no row).
CREATE OR REPLACE FUNCTION Patient_Data.sp_Nurse_Store_PatientImage(
    p_hospnum text, p_idnum text, p_doctorid text, p_transdate text, p_filename text, p_filetype text,
    p_filesize integer, p_imgnote text, p_patimage bytea, p_key_idnum text, p_key_filename text)
RETURNS void LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    UPDATE Patient_Data.tbpatientimage SET HospNum = p_hospnum, IDNum = p_idnum, DoctorID = p_doctorid,
        TransDate = p_transdate, FileName = p_filename, FileType = p_filetype, FileSize = p_filesize,
        imgnote = p_imgnote, PatImage = p_patimage
     WHERE IDNum = p_key_idnum AND FileName = p_key_filename;
    IF NOT FOUND THEN
        INSERT INTO Patient_Data.tbpatientimage (HospNum, IDNum, DoctorID, TransDate, FileName, FileType,
            FileSize, imgnote, PatImage)
        VALUES (p_hospnum, p_idnum, p_doctorid, p_transdate, p_filename, p_filetype, p_filesize, p_imgnote,
            p_patimage);
    END IF;
END
$$;

-- Removes the stored drawing of one view of an admission.
CREATE OR REPLACE FUNCTION Patient_Data.sp_Nurse_Delete_PatientImage(p_idnum text, p_filename text)
RETURNS void LANGUAGE sql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
    DELETE FROM Patient_Data.tbpatientimage WHERE IDNum = p_idnum AND FileName = p_filename;
$$;

-- Adds the drawing of one view of an admission where none is stored yet.
CREATE OR REPLACE FUNCTION Patient_Data.sp_Nurse_Add_PatientImage(
    p_hospnum text, p_idnum text, p_doctorid text, p_transdate text, p_filename text, p_filetype text,
    p_filesize integer, p_imgnote text, p_patimage bytea)
RETURNS void LANGUAGE sql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
    INSERT INTO Patient_Data.tbpatientimage (HospNum, IDNum, DoctorID, TransDate, FileName, FileType,
        FileSize, imgnote, PatImage)
    SELECT p_hospnum, p_idnum, p_doctorid, p_transdate, p_filename, p_filetype, p_filesize, p_imgnote,
        p_patimage
     WHERE NOT EXISTS (SELECT 1 FROM Patient_Data.tbpatientimage i
                        WHERE i.IDNum = p_idnum AND i.FileName = p_filename);
$$;
