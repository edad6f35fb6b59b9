-- The program's own record of out-of-range and changed vital signs a nurse confirmed:
-- one row per value answered Yes, under the taking it was saved with. Additive: no
-- hospital table is touched. Rows are only ever added.
SET client_min_messages = warning;
CREATE TABLE IF NOT EXISTS Station.tbNurseVitalSignConfirmation (
    IDNum          text NOT NULL,
    Marker         text NOT NULL,
    VitalSign      text NOT NULL,
    ConfirmedValue text,
    RuleName       text NOT NULL,
    Bound          text NOT NULL,
    PreviousValue  text,
    EmployeeCode   text NOT NULL,
    ConfirmedAt    text NOT NULL
);
CREATE INDEX IF NOT EXISTS ixVitalSignConfirmation ON Station.tbNurseVitalSignConfirmation (IDNum, Marker);
-- Append-only, held as the record's history is (history.postgres.sql, run before this
-- script, makes the trigger's function): no role may change or delete a row, owner included.
REVOKE UPDATE, DELETE, TRUNCATE ON Station.tbNurseVitalSignConfirmation FROM PUBLIC;
CREATE OR REPLACE TRIGGER trVitalSignConfirmationAppendOnly
    BEFORE UPDATE OR DELETE OR TRUNCATE ON Station.tbNurseVitalSignConfirmation
    FOR EACH STATEMENT EXECUTE FUNCTION Station.tr_append_only();
