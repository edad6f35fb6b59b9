-- The program's own record of what a taking holds beyond the hospital's vital-signs table:
-- air or oxygen, consciousness (ACVPU), the SpO2 scale in force, pain, weight, height and
-- capillary glucose, one row per taking under its Marker; and the nurse's response to an
-- early warning score that asked for one. Additive: no hospital table is touched. Rows are
-- only ever added: a taking is never overwritten, nor an answer.
SET client_min_messages = warning;
CREATE TABLE IF NOT EXISTS Station.tbNurseObservation (
    IDNum         text NOT NULL,
    Marker        text NOT NULL,
    Oxygen        text,
    OxygenRate    text,
    OxygenUnit    text,
    OxygenDevice  text,
    Consciousness text,
    Spo2Scale     text NOT NULL,
    ScaleSetBy    text,
    ScaleSetAt    text,
    PainScore     text,
    WeightKg      text,
    HeightCm      text,
    GlucoseMmol   text,
    EmployeeCode  text NOT NULL,
    RecordedAt    text NOT NULL
);
CREATE UNIQUE INDEX IF NOT EXISTS ixNurseObservation ON Station.tbNurseObservation (IDNum, Marker);
CREATE TABLE IF NOT EXISTS Station.tbNurseEscalation (
    IDNum        text NOT NULL,
    Marker       text NOT NULL,
    Score        text NOT NULL,
    Risk         text NOT NULL,
    Response     text NOT NULL,
    Detail       text,
    EmployeeCode text NOT NULL,
    AnsweredAt   text NOT NULL
);
CREATE INDEX IF NOT EXISTS ixNurseEscalation ON Station.tbNurseEscalation (IDNum, Marker);
-- Append-only, held as the record's history is (history.postgres.sql, run before this
-- script, makes the trigger's function): no role may change or delete a row, owner included.
REVOKE UPDATE, DELETE, TRUNCATE ON Station.tbNurseObservation, Station.tbNurseEscalation FROM PUBLIC;
CREATE OR REPLACE TRIGGER trNurseObservationAppendOnly
    BEFORE UPDATE OR DELETE OR TRUNCATE ON Station.tbNurseObservation
    FOR EACH STATEMENT EXECUTE FUNCTION Station.tr_append_only();
CREATE OR REPLACE TRIGGER trNurseEscalationAppendOnly
    BEFORE UPDATE OR DELETE OR TRUNCATE ON Station.tbNurseEscalation
    FOR EACH STATEMENT EXECUTE FUNCTION Station.tr_append_only();
