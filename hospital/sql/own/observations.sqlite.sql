-- The program's own record of what a taking holds beyond the hospital's vital-signs table:
-- air or oxygen, consciousness (ACVPU), the SpO2 scale in force, pain, weight, height and
-- capillary glucose, one row per taking under its Marker; and the nurse's response to an
-- early warning score that asked for one. Additive: no hospital table is touched. Rows are
-- only ever added: a taking is never overwritten, nor an answer.
CREATE TABLE IF NOT EXISTS Station.tbNurseObservation (
    IDNum         TEXT NOT NULL,
    Marker        TEXT NOT NULL,
    Oxygen        TEXT,
    OxygenRate    TEXT,
    OxygenUnit    TEXT,
    OxygenDevice  TEXT,
    Consciousness TEXT,
    Spo2Scale     TEXT NOT NULL,
    ScaleSetBy    TEXT,
    ScaleSetAt    TEXT,
    PainScore     TEXT,
    WeightKg      TEXT,
    HeightCm      TEXT,
    GlucoseMmol   TEXT,
    EmployeeCode  TEXT NOT NULL,
    RecordedAt    TEXT NOT NULL
);
CREATE UNIQUE INDEX IF NOT EXISTS Station.ixNurseObservation ON tbNurseObservation (IDNum, Marker);
CREATE TRIGGER IF NOT EXISTS Station.trNurseObservationNoUpdate BEFORE UPDATE ON tbNurseObservation
BEGIN SELECT RAISE(ABORT, 'observations are only ever added'); END;
CREATE TRIGGER IF NOT EXISTS Station.trNurseObservationNoDelete BEFORE DELETE ON tbNurseObservation
BEGIN SELECT RAISE(ABORT, 'observations are only ever added'); END;
CREATE TABLE IF NOT EXISTS Station.tbNurseEscalation (
    IDNum        TEXT NOT NULL,
    Marker       TEXT NOT NULL,
    Score        TEXT NOT NULL,
    Risk         TEXT NOT NULL,
    Response     TEXT NOT NULL,
    Detail       TEXT,
    EmployeeCode TEXT NOT NULL,
    AnsweredAt   TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS Station.ixNurseEscalation ON tbNurseEscalation (IDNum, Marker);
CREATE TRIGGER IF NOT EXISTS Station.trNurseEscalationNoUpdate BEFORE UPDATE ON tbNurseEscalation
BEGIN SELECT RAISE(ABORT, 'escalation answers are only ever added'); END;
CREATE TRIGGER IF NOT EXISTS Station.trNurseEscalationNoDelete BEFORE DELETE ON tbNurseEscalation
BEGIN SELECT RAISE(ABORT, 'escalation answers are only ever added'); END;
