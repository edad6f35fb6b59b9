-- The saves a workstation kept while the server could not be reached, once applied: one row
-- per outbox id, written in the transaction that applied it, so that a save sent twice (its
-- answer lost) is applied once. A window's own Save writes its id here too, without Marker or
-- Revision, so that its kept copy (the COMMIT's answer lost) is found applied. The station's time of the save is read from here beside the
-- hospital's vital signs (by the taking's Marker) and the record's revisions (by Revision). Additive: no hospital table is touched. Rows are only ever added.
SET client_min_messages = warning;
CREATE TABLE IF NOT EXISTS Station.tbNurseOutboxApplied (
    OutboxID     text NOT NULL PRIMARY KEY,
    IDNum        text NOT NULL,
    Marker       text,
    Revision     integer,
    TakenAt      text NOT NULL,
    KeptAt       text NOT NULL,
    SentAt       text NOT NULL,
    EmployeeCode text NOT NULL,
    Workstation  text NOT NULL
);
CREATE INDEX IF NOT EXISTS ixOutboxAppliedTaking ON Station.tbNurseOutboxApplied (IDNum, Marker);
-- Append-only, held as the record's history is (history.postgres.sql, run before this
-- script, makes the trigger's function): no role may change or delete a row, owner included.
REVOKE UPDATE, DELETE, TRUNCATE ON Station.tbNurseOutboxApplied FROM PUBLIC;
CREATE OR REPLACE TRIGGER trOutboxAppliedAppendOnly
    BEFORE UPDATE OR DELETE OR TRUNCATE ON Station.tbNurseOutboxApplied
    FOR EACH STATEMENT EXECUTE FUNCTION Station.tr_append_only();
