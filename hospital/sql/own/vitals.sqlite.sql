-- The program's own record of out-of-range and changed vital signs a nurse confirmed:
-- one row per value answered Yes, under the taking it was saved with. Additive: no
-- hospital table is touched. Rows are only ever added.
CREATE TABLE IF NOT EXISTS Station.tbNurseVitalSignConfirmation (
    IDNum          TEXT NOT NULL,
    Marker         TEXT NOT NULL,
    VitalSign      TEXT NOT NULL,
    ConfirmedValue TEXT,
    RuleName       TEXT NOT NULL,
    Bound          TEXT NOT NULL,
    PreviousValue  TEXT,
    EmployeeCode   TEXT NOT NULL,
    ConfirmedAt    TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS Station.ixVitalSignConfirmation ON tbNurseVitalSignConfirmation (IDNum, Marker);
CREATE TRIGGER IF NOT EXISTS Station.trVitalSignConfirmationNoUpdate BEFORE UPDATE ON tbNurseVitalSignConfirmation
BEGIN SELECT RAISE(ABORT, 'confirmations are only ever added'); END;
CREATE TRIGGER IF NOT EXISTS Station.trVitalSignConfirmationNoDelete BEFORE DELETE ON tbNurseVitalSignConfirmation
BEGIN SELECT RAISE(ABORT, 'confirmations are only ever added'); END;
