-- The program's runtime role on SQL Server: the database role admission_record_runtime in
-- each of the four databases, holding what the nursing station needs and nothing more,
-- with the user of the login named ROLE as its member. Run by the owner of the databases
-- (hospital-admin grant-runtime ROLE), which first sets the name as the session's
-- ar.runtime_role. Batches are separated by lines holding only GO. Safe to run again.
--   SELECT on the hospital's tables; of the employees, not the hash and lock-out columns;
--   INSERT only on the append-only tables (revisions, audit events, confirmations,
--   observations, escalation answers);
--   EXECUTE on the procedures the program calls, which write the tables as dbo;
--   UPDATE, DELETE and any change of the schema denied outright.

USE Build_File
GO
IF DATABASE_PRINCIPAL_ID(N'admission_record_runtime') IS NULL CREATE ROLE admission_record_runtime
GO
GRANT SELECT ON SCHEMA::dbo TO admission_record_runtime
DENY UPDATE, DELETE, INSERT, ALTER, CONTROL, TAKE OWNERSHIP ON SCHEMA::dbo TO admission_record_runtime
DENY SELECT ON dbo.tbEmployee (PasswordHash, FailedLogins, LockedUntil) TO admission_record_runtime
DENY SELECT ON dbo.tbLoginFailure TO admission_record_runtime
DENY SELECT ON dbo.tbLoginKey TO admission_record_runtime
GRANT EXECUTE ON dbo.sp_Login_Attempt TO admission_record_runtime
GRANT EXECUTE ON dbo.sp_Login_Succeeded TO admission_record_runtime
GO

USE Patient_Data
GO
IF DATABASE_PRINCIPAL_ID(N'admission_record_runtime') IS NULL CREATE ROLE admission_record_runtime
GO
GRANT SELECT ON SCHEMA::dbo TO admission_record_runtime
DENY UPDATE, DELETE, INSERT, ALTER, CONTROL, TAKE OWNERSHIP ON SCHEMA::dbo TO admission_record_runtime
GRANT EXECUTE ON dbo.sp_Nurse_Update_CourseWard TO admission_record_runtime
GRANT EXECUTE ON dbo.sp_Nurse_Store_PatientImage TO admission_record_runtime
GRANT EXECUTE ON dbo.sp_Nurse_Add_PatientImage TO admission_record_runtime
GRANT EXECUTE ON dbo.sp_Nurse_Delete_PatientImage TO admission_record_runtime
GO

USE Station
GO
IF DATABASE_PRINCIPAL_ID(N'admission_record_runtime') IS NULL CREATE ROLE admission_record_runtime
GO
-- INSERT is granted table by table, not on the schema: a schema-wide DENY of it would
-- override the grants.
GRANT SELECT ON SCHEMA::dbo TO admission_record_runtime
DENY UPDATE, DELETE, ALTER, CONTROL, TAKE OWNERSHIP ON SCHEMA::dbo TO admission_record_runtime
GRANT INSERT ON dbo.tbNurseProfileRevision TO admission_record_runtime
GRANT INSERT ON dbo.tbAuditEvent TO admission_record_runtime
GRANT INSERT ON dbo.tbNurseVitalSignConfirmation TO admission_record_runtime
GRANT INSERT ON dbo.tbNurseObservation TO admission_record_runtime
GRANT INSERT ON dbo.tbNurseEscalation TO admission_record_runtime
GRANT INSERT ON dbo.tbNurseOutboxApplied TO admission_record_runtime
GRANT EXECUTE ON dbo.sp_Nurse_UpdateVitalSigns TO admission_record_runtime
GRANT EXECUTE ON dbo.sp_Nurse_Save_AdmissionRecord TO admission_record_runtime
GO

USE Medicare
GO
IF DATABASE_PRINCIPAL_ID(N'admission_record_runtime') IS NULL CREATE ROLE admission_record_runtime
GO
GRANT SELECT ON SCHEMA::dbo TO admission_record_runtime
DENY UPDATE, DELETE, INSERT, ALTER, CONTROL, TAKE OWNERSHIP ON SCHEMA::dbo TO admission_record_runtime
GRANT EXECUTE ON dbo.sp_Medic_GetForm3_Discharge TO admission_record_runtime
GO

-- The login's user in each database, a member of the role there.
DECLARE @member sysname = CONVERT(sysname, SESSION_CONTEXT(N'ar.runtime_role'))
DECLARE @join nvarchar(max) = N'IF DATABASE_PRINCIPAL_ID(@m) IS NULL
    EXEC (N''CREATE USER '' + QUOTENAME(@m) + N'' FOR LOGIN '' + QUOTENAME(@m))
EXEC (N''ALTER ROLE admission_record_runtime ADD MEMBER '' + QUOTENAME(@m))'
EXEC Build_File.sys.sp_executesql @join, N'@m sysname', @m = @member
EXEC Patient_Data.sys.sp_executesql @join, N'@m sysname', @m = @member
EXEC Station.sys.sp_executesql @join, N'@m sysname', @m = @member
EXEC Medicare.sys.sp_executesql @join, N'@m sysname', @m = @member
GO
