-- The program's runtime role: what the nursing station needs, and nothing more. Run by the
-- owner of the tables (hospital-admin grant-runtime ROLE), which first sets the role's name
-- as ar.runtime_role. Safe to run again: everything is taken away, then granted.
--   SELECT on the hospital's tables it reads; of the employees only the names it shows;
--   INSERT and SELECT on the append-only tables (revisions, audit events, confirmations,
--   observations, escalation answers, applied kept saves);
--   EXECUTE on the functions it calls, which write the hospital's tables as their owner.
-- No role but the owner may create anything in the program's schemas.
DO $$
DECLARE
    runtime constant text := current_setting('ar.runtime_role');
    schemas constant text := 'Station, Patient_Data, Build_File, Medicare';
BEGIN
    IF runtime = current_user THEN
        RAISE EXCEPTION 'The runtime role must not be the owner of the tables (%).', runtime;
    END IF;
    EXECUTE format('REVOKE CREATE ON SCHEMA %s FROM PUBLIC, %I', schemas, runtime);
    EXECUTE format('REVOKE ALL ON ALL TABLES IN SCHEMA %s FROM PUBLIC, %I', schemas, runtime);
    EXECUTE format('REVOKE ALL ON ALL SEQUENCES IN SCHEMA %s FROM PUBLIC, %I', schemas, runtime);
    EXECUTE format('REVOKE ALL ON ALL FUNCTIONS IN SCHEMA %s FROM PUBLIC, %I', schemas, runtime);
    EXECUTE format('GRANT USAGE ON SCHEMA %s TO %I', schemas, runtime);

    EXECUTE format('GRANT SELECT ON ALL TABLES IN SCHEMA %s TO %I', schemas, runtime);
    EXECUTE format('REVOKE SELECT ON Build_File.tbEmployee, Build_File.tbLoginFailure, '
                   'Build_File.tbLoginKey FROM %I', runtime);
    EXECUTE format('GRANT SELECT (EmployeeCode, LastName, FirstName, MiddleName, Position) '
                   'ON Build_File.tbEmployee TO %I', runtime);

    EXECUTE format('GRANT INSERT ON Station.tbNurseProfileRevision, Station.tbAuditEvent, '
                   'Station.tbNurseVitalSignConfirmation, Station.tbNurseObservation, '
                   'Station.tbNurseEscalation, Station.tbNurseOutboxApplied TO %I', runtime);
    EXECUTE format('GRANT USAGE ON SEQUENCE Station.tbAuditEvent_EventID_seq TO %I', runtime);

    EXECUTE format('GRANT EXECUTE ON FUNCTION '
                   'Station.sp_Nurse_UpdateVitalSigns(text, text, text, text, text, text, text), '
                   'Station.sp_Nurse_Save_AdmissionRecord(text, text, text, text, text, text, text, text, '
                   'text, text, text, text, text, text, text, text, text, text, text), '
                   'Medicare.sp_Medic_GetForm3_Discharge(text), '
                   'Patient_Data.sp_Nurse_Update_CourseWard(text, text), '
                   'Patient_Data.sp_Nurse_Store_PatientImage(text, text, text, text, text, text, integer, '
                   'text, bytea, text, text), '
                   'Patient_Data.sp_Nurse_Add_PatientImage(text, text, text, text, text, text, integer, '
                   'text, bytea), '
                   'Patient_Data.sp_Nurse_Delete_PatientImage(text, text), '
                   'Patient_Data.fn_Store_PatientImage(text, text, text, text, text, text, integer, text, '
                   'bytea), '
                   'Build_File.fn_Login_Attempt(text), Build_File.fn_Login_Succeeded(text) TO %I', runtime);
END
$$;
