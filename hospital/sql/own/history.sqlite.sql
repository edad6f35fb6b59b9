-- The record's history, the program's own tables beside the hospital's (which they never
-- alter): the revisions of the nurse's admission record and the audit trail. Both are
-- append-only, and the engine holds them to it: triggers refuse every UPDATE and DELETE.
-- Times are UTC, ISO 8601. Safe to run again.

CREATE TABLE IF NOT EXISTS Station.tbNurseProfileRevision (
    IDNum        TEXT NOT NULL,
    Revision     INTEGER NOT NULL,
    Kind         TEXT NOT NULL,
    Fields       TEXT NOT NULL,
    EmployeeCode TEXT NOT NULL,
    Workstation  TEXT NOT NULL,
    SavedAt      TEXT NOT NULL,
    PRIMARY KEY (IDNum, Revision)
);
CREATE TRIGGER IF NOT EXISTS Station.trNurseProfileRevisionNoUpdate BEFORE UPDATE ON tbNurseProfileRevision BEGIN SELECT RAISE(ABORT, 'A revision of the record is never changed.'); END;
CREATE TRIGGER IF NOT EXISTS Station.trNurseProfileRevisionNoDelete BEFORE DELETE ON tbNurseProfileRevision BEGIN SELECT RAISE(ABORT, 'A revision of the record is never deleted.'); END;

-- Events are never deleted, so the rowid alone numbers them in order, without the extra
-- write to sqlite_sequence that AUTOINCREMENT costs every event.
CREATE TABLE IF NOT EXISTS Station.tbAuditEvent (
    EventID      INTEGER PRIMARY KEY,
    EventAt      TEXT NOT NULL,
    Event        TEXT NOT NULL,
    EmployeeCode TEXT NOT NULL,
    Workstation  TEXT NOT NULL,
    IDNum        TEXT,
    Detail       TEXT
);
CREATE INDEX IF NOT EXISTS Station.ixAuditEventIDNum ON tbAuditEvent (IDNum, EventAt);
CREATE INDEX IF NOT EXISTS Station.ixAuditEventEmployee ON tbAuditEvent (EmployeeCode, EventAt);
CREATE TRIGGER IF NOT EXISTS Station.trAuditEventNoUpdate BEFORE UPDATE ON tbAuditEvent BEGIN SELECT RAISE(ABORT, 'An audit event is never changed.'); END;
CREATE TRIGGER IF NOT EXISTS Station.trAuditEventNoDelete BEFORE DELETE ON tbAuditEvent BEGIN SELECT RAISE(ABORT, 'An audit event is never deleted.'); END;
