#include "db/Catalogue.h"

#include "platform/AppError.h"
#include "record/RecordField.h"

#include <QStringList>

#include <span>

using namespace Qt::Literals::StringLiterals;

namespace db {
namespace {

// Nurse's vital signs: seven texts (admission, BP, temperature, pulse, respiration,
// employee, O2 saturation). Each call adds a taking with the next numeric Marker.
constexpr QStringView vitalSignsSqlite =
    u"WITH a(IDNum, BP, Temperature, PulseRate, RespRate, EmployeeCode, O2Sat) AS "
    u"(SELECT ?, ?, ?, ?, ?, ?, ?) "
    u"INSERT INTO Station.tbNurseVitalSigns "
    u"(IDNum, Marker, BP, Temperature, PulseRate, RespRate, O2Sat, EmployeeCode, TransDate) "
    u"SELECT a.IDNum, CAST(COALESCE((SELECT MAX(CAST(v.Marker AS Int)) FROM Station.tbNurseVitalSigns v "
    u"WHERE v.IDNum = a.IDNum), 0) + 1 AS TEXT), a.BP, a.Temperature, a.PulseRate, a.RespRate, a.O2Sat, "
    u"a.EmployeeCode, strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime') FROM a WHERE true";

// The nurse's admission record: nineteen texts, inserted or replaced per admission. The
// columns in the procedure's parameter order, as the record's field table places them.
QString admissionRecordSqlite()
{
    using record::Parameters;
    QStringList columns(Parameters::ProfileCount);
    columns[Parameters::ProfileHospNum] = u"HospNum"_s;
    columns[Parameters::ProfileIDNum] = u"IDNum"_s;
    columns[Parameters::ProfileEmployee] = u"EmployeeCode"_s;
    for (const record::Field& field : record::fields())
        if (field.part == record::Part::Profile)
            columns[field.parameter] = field.key.toString();
    columns << u"TransDate"_s;
    QStringList replaced;
    for (const QString& column : columns)
        if (column != u"IDNum")
            replaced << u"%1 = excluded.%1"_s.arg(column);
    return u"INSERT INTO Station.tbNurseProfile (%1) VALUES (%2strftime('%Y-%m-%d %H:%M:%f', 'now', "
           u"'localtime')) ON CONFLICT (IDNum) DO UPDATE SET %3"_s.arg(
               columns.join(u", "_s), u"?, "_s.repeated(Parameters::ProfileCount), replaced.join(u", "_s));
}

// The discharge checklist: one row of four counts for an admission.
constexpr QStringView dischargeCountsSqlite =
    u"SELECT "
    u"(SELECT COUNT(*) FROM Patient_Data.tbpatienthistory h WHERE h.IDNum = a.id "
    u"AND TRIM(COALESCE(h.FinalDiagnosis, '')) <> '') AS FinalDiagnosisCount, "
    u"(SELECT COUNT(*) FROM Patient_Data.tbpatienthistory h WHERE h.IDNum = a.id "
    u"AND TRIM(COALESCE(h.CourseWard, '')) <> '') AS CourseCount, "
    u"(SELECT COUNT(*) FROM Medicare.tbOperationsDone o WHERE o.IDNum = a.id) AS ProceduresCount, "
    u"(SELECT COUNT(*) FROM Medicare.tbDischargeMedication d WHERE d.IDNum = a.id) AS Meds "
    u"FROM (SELECT ? AS id) a";

// Header data of a printed diagram page: admission number, then the view's file name.
// One row wherever the view is stored; the vital signs are those of the latest taking
// (the highest Marker as a number), empty where none is taken yet.
constexpr QStringView printDataSqlServer =
    u"Select pm.idnum,  isnull(m.lastname,'') + ', ' + isnull(m.firstname,'') + ' ' + "
    u"isnull(m.middlename,'') "
    u"as patientname, RTrim(IsNull(M.HouseStreet,'')) + ' ' + RTrim(IsNull(M.Barangay,'')) + ', ' + "
    u"RTrim(isNull(Zip.Town,'')) + ', ' + RTrim(IsNull(Zip.Province,'')) AS Address, isnull(n.TransDate ,'')"
    u"TransDate , isnull(ph.AdmDiagnosis ,'')AdmDiagnosis , isnull(n.BP,'')  BP, isnull(n.PulseRate,'')"
    u"PulseRate, isnull(n.RespRate,'')  RespRate from Patient_Data..tbpatient pm inner join "
    u"Patient_Data..tbPatientImage patimg on patimg.IDNum = pm.idnum left outer join "
    u"station..tbNurseVitalSigns n on n.idnum = pm.idnum and Cast(n.Marker as Int) = (select "
    u"max(Cast(x.Marker as Int)) from station..tbNurseVitalSigns x where x.idnum = pm.idnum) "
    u"left outer join Patient_Data..tbmaster m on m.hospnum = pm.hospnum Left Outer Join "
    u"Build_File..tbCoAddress Zip ON M.ZipCode = Zip.ZipCode Left Outer Join Patient_Data..tbpatienthistory "
    u"ph "
    u"ON ph.idnum = pm.idnum where pm.IDNum =  ? and patimg.FileName = ?";

// The same joins with the standard || and COALESCE of the two other engines. The cast
// is written as the Marker index is, so SQLite uses it.
constexpr QStringView printDataStandard =
    u"Select pm.idnum, COALESCE(m.lastname,'') || ', ' || COALESCE(m.firstname,'') || ' ' || "
    u"COALESCE(m.middlename,'') as patientname, RTRIM(COALESCE(m.HouseStreet,'')) || ' ' || "
    u"RTRIM(COALESCE(m.Barangay,'')) || ', ' || RTRIM(COALESCE(Zip.Town,'')) || ', ' || "
    u"RTRIM(COALESCE(Zip.Province,'')) AS Address, n.TransDate AS TransDate, "
    u"COALESCE(ph.AdmDiagnosis,'') AS AdmDiagnosis, COALESCE(n.BP,'') AS BP, "
    u"COALESCE(n.PulseRate,'') AS PulseRate, COALESCE(n.RespRate,'') AS RespRate "
    u"from Patient_Data.tbpatient pm "
    u"inner join Patient_Data.tbPatientImage patimg on patimg.IDNum = pm.idnum "
    u"left outer join Station.tbNurseVitalSigns n on n.idnum = pm.idnum and CAST(n.Marker AS Int) = "
    u"(select MAX(CAST(x.Marker AS Int)) from Station.tbNurseVitalSigns x where x.IDNum = pm.idnum) "
    u"left outer join Patient_Data.tbmaster m on m.hospnum = pm.hospnum "
    u"Left Outer Join Build_File.tbCoAddress Zip ON m.ZipCode = Zip.ZipCode "
    u"Left Outer Join Patient_Data.tbpatienthistory ph ON ph.idnum = pm.idnum "
    u"where pm.IDNum = ? and patimg.FileName = ?";

constexpr QStringView latestTakingStandard =
    u"Select * from Station.tbNurseVitalSigns where IDNum = ? Order By Cast(Marker as Int) Desc LIMIT 1";

// One more wrong log-in under a name that is no employee's: the row is made on the first.
constexpr QStringView countLoginFailureStandard =
    u"INSERT INTO Build_File.tbLoginFailure (UserName, FailedLogins) VALUES (?, 1) "
    u"ON CONFLICT (UserName) DO UPDATE SET FailedLogins = tbLoginFailure.FailedLogins + 1";

// The drawing of one view: nine values of the row, then the admission and file name it
// replaces. The insert follows only where the update changed no row.
constexpr QStringView updatePatientImage =
    u"UPDATE Patient_Data.tbpatientimage SET HospNum = ?, IDNum = ?, DoctorID = ?, TransDate = ?, "
    u"FileName = ?, FileType = ?, FileSize = ?, imgnote = ?, PatImage = ? WHERE IDNum = ? AND FileName = ?";
constexpr QStringView insertPatientImage =
    u"INSERT INTO Patient_Data.tbpatientimage (HospNum, IDNum, DoctorID, TransDate, FileName, FileType, "
    u"FileSize, imgnote, PatImage) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)";
constexpr QStringView deletePatientImage =
    u"DELETE FROM Patient_Data.tbpatientimage WHERE IDNum = ? AND FileName = ?";

// The hospital's tables are written by functions on PostgreSQL, where the program's role
// may not write them itself; the two other engines run the statement as it is.
std::span<const Catalogue::Entry> entries()
{
    static const QString saveAdmissionRecord = admissionRecordSqlite();
    static const Catalogue::Entry all[] = {
        {u"UpdateVitalSigns", vitalSignsSqlite,
         u"SELECT Station.sp_Nurse_UpdateVitalSigns(?, ?, ?, ?, ?, ?, ?)",
         u"EXEC STATION..sp_Nurse_UpdateVitalSigns ?, ?, ?, ?, ?, ?, ?"},
        {u"SaveAdmissionRecord", saveAdmissionRecord,
         u"SELECT Station.sp_Nurse_Save_AdmissionRecord(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
         u"?, ?)",
         u"EXEC Station..sp_Nurse_Save_AdmissionRecord ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
         u"?"},
        {u"GetForm3Discharge", dischargeCountsSqlite,
         u"SELECT * FROM Medicare.sp_Medic_GetForm3_Discharge(?)",
         u"EXEC Medicare..sp_Medic_GetForm3_Discharge ?"},
        {u"LoadPrintData", printDataStandard, printDataStandard, printDataSqlServer},
        // The admission's latest taking (the highest Marker as a number) as one row, read from
        // the end of the Marker index: it costs the same however long the stay.
        {u"LatestVitalSigns", latestTakingStandard, latestTakingStandard,
         u"Select TOP 1 * from Station..tbNurseVitalSigns where IDNum = ? Order By Cast(Marker as Int) Desc"},
        // The nurse's course in the ward over the history's text: the course, then the admission.
        {u"UpdateCourseWard", u"UPDATE Patient_Data.tbpatienthistory SET CourseWard = ? WHERE IDNum = ?",
         u"SELECT Patient_Data.sp_Nurse_Update_CourseWard(?, ?)",
         u"EXEC Patient_Data..sp_Nurse_Update_CourseWard ?, ?"},
        {u"UpdatePatientImage", updatePatientImage,
         u"SELECT Patient_Data.sp_Nurse_Store_PatientImage(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
         u"EXEC Patient_Data..sp_Nurse_Store_PatientImage ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?"},
        {u"InsertPatientImage", insertPatientImage,
         u"SELECT Patient_Data.sp_Nurse_Add_PatientImage(?, ?, ?, ?, ?, ?, ?, ?, ?)",
         u"EXEC Patient_Data..sp_Nurse_Add_PatientImage ?, ?, ?, ?, ?, ?, ?, ?, ?"},
        // PostgreSQL's whole store of a view in one call, the drawing's bytes sent once (the two
        // engines without such a call update, then insert where no row was there).
        {u"StorePatientImage", u"", u"SELECT Patient_Data.fn_Store_PatientImage(?, ?, ?, ?, ?, ?, ?, ?, ?)",
         u""},
        {u"DeletePatientImage", deletePatientImage, u"SELECT Patient_Data.sp_Nurse_Delete_PatientImage(?, ?)",
         u"EXEC Patient_Data..sp_Nurse_Delete_PatientImage ?, ?"},
        {u"CountLoginFailure", countLoginFailureStandard, countLoginFailureStandard,
         u"MERGE Build_File..tbLoginFailure WITH (HOLDLOCK) AS t USING (SELECT ? AS UserName) AS s "
         u"ON t.UserName = s.UserName WHEN MATCHED THEN UPDATE SET FailedLogins = t.FailedLogins + 1 "
         u"WHEN NOT MATCHED THEN INSERT (UserName, FailedLogins) VALUES (s.UserName, 1);"},
        // One log-in attempt and its success (components/Authenticator): the server counts, locks
        // and hands out a password's hash as the owner of the employee table. SQLite, which has
        // no roles, runs the same steps in the program.
        {u"LogInAttempt", u"", u"SELECT * FROM Build_File.fn_Login_Attempt(?)",
         u"EXEC Build_File..sp_Login_Attempt ?"},
        {u"LogInSucceeded", u"", u"SELECT Build_File.fn_Login_Succeeded(?)",
         u"EXEC Build_File..sp_Login_Succeeded ?"},
        // Serialises the saves of one record (the bound text names it) until the transaction ends.
        // SQLite locks the whole station file: a write, even of no row, takes its write lock
        // before the revision is read, which a read-first transaction could not upgrade to.
        {u"LockRecordHistory",
         u"UPDATE Station.tbNurseProfileRevision SET Revision = Revision WHERE 0 = 1 AND IDNum = ?",
         u"SELECT pg_advisory_xact_lock(hashtext(?))",
         u"EXEC sp_getapplock @Resource = ?, @LockMode = 'Exclusive', @LockOwner = 'Transaction'"},
    };
    return all;
}

} // namespace

const Catalogue::Entry* Catalogue::find(QStringView name)
{
    for (const Entry& e : entries())
        if (e.name == name)
            return &e;
    return nullptr;
}

QString Catalogue::text(QStringView name, Engine engine)
{
    const Entry* e = find(name);
    if (!e)
        throw platform::AppError(u"No statement named %1 in the catalogue."_s.arg(name));
    switch (engine) {
    case Engine::PostgreSQL:
        return e->postgres.toString();
    case Engine::SqlServer:
        return e->sqlServer.toString();
    case Engine::SQLite:
        break;
    }
    return e->sqlite.toString();
}

} // namespace db
