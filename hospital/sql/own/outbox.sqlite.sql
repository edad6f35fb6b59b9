-- The saves a workstation kept while the server could not be reached, once applied: one row
-- per outbox id, written in the transaction that applied it, so that a save sent twice (its
-- answer lost) is applied once. A window's own Save writes its id here too, without Marker or
-- Revision, so that its kept copy (the COMMIT's answer lost) is found applied. The station's time of the save is read from here beside the
-- hospital's vital signs (by the taking's Marker) and the record's revisions (by Revision). Additive: no hospital table is touched. Rows are only ever added.
CREATE TABLE IF NOT EXISTS Station.tbNurseOutboxApplied (
    OutboxID     TEXT NOT NULL PRIMARY KEY,
    IDNum        TEXT NOT NULL,
    Marker       TEXT,
    Revision     INTEGER,
    TakenAt      TEXT NOT NULL,
    KeptAt       TEXT NOT NULL,
    SentAt       TEXT NOT NULL,
    EmployeeCode TEXT NOT NULL,
    Workstation  TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS Station.ixOutboxAppliedTaking ON tbNurseOutboxApplied (IDNum, Marker);
CREATE TRIGGER IF NOT EXISTS Station.trOutboxAppliedNoUpdate BEFORE UPDATE ON tbNurseOutboxApplied
BEGIN SELECT RAISE(ABORT, 'applied kept saves are only ever added'); END;
CREATE TRIGGER IF NOT EXISTS Station.trOutboxAppliedNoDelete BEFORE DELETE ON tbNurseOutboxApplied
BEGIN SELECT RAISE(ABORT, 'applied kept saves are only ever added'); END;
