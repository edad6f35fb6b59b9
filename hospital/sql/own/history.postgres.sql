-- The record's history, the program's own tables beside the hospital's (which they never
-- alter): the revisions of the nurse's admission record and the audit trail. Times are
-- UTC, ISO 8601. Safe to run again.
--
-- Append-only, held by the engine twice over: the program's runtime role is granted
-- INSERT and SELECT only (runtime.postgres.sql), the owner that runs this script keeps no
-- more, and a trigger refuses UPDATE, DELETE and TRUNCATE for every role, owner and
-- superuser included, since an owner could grant itself the privileges back and a
-- superuser never checks them.

CREATE TABLE IF NOT EXISTS Station.tbNurseProfileRevision (
    IDNum        varchar(20) NOT NULL,
    Revision     integer NOT NULL,
    Kind         varchar(10) NOT NULL,
    Fields       text NOT NULL,
    EmployeeCode varchar(20) NOT NULL,
    Workstation  varchar(64) NOT NULL,
    SavedAt      varchar(30) NOT NULL,
    PRIMARY KEY (IDNum, Revision)
);

CREATE TABLE IF NOT EXISTS Station.tbAuditEvent (
    EventID      bigserial PRIMARY KEY,
    EventAt      varchar(30) NOT NULL,
    Event        varchar(30) NOT NULL,
    EmployeeCode varchar(60) NOT NULL,
    Workstation  varchar(64) NOT NULL,
    IDNum        varchar(20),
    Detail       varchar(200)
);
CREATE INDEX IF NOT EXISTS ixAuditEventIDNum ON Station.tbAuditEvent (IDNum, EventAt);
CREATE INDEX IF NOT EXISTS ixAuditEventEmployee ON Station.tbAuditEvent (EmployeeCode, EventAt);

CREATE OR REPLACE FUNCTION Station.tr_append_only() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    RAISE EXCEPTION 'Rows of % are never changed or deleted.', TG_TABLE_NAME
        USING ERRCODE = 'insufficient_privilege';
END
$$;
CREATE OR REPLACE TRIGGER trNurseProfileRevisionAppendOnly
    BEFORE UPDATE OR DELETE OR TRUNCATE ON Station.tbNurseProfileRevision
    FOR EACH STATEMENT EXECUTE FUNCTION Station.tr_append_only();
CREATE OR REPLACE TRIGGER trAuditEventAppendOnly
    BEFORE UPDATE OR DELETE OR TRUNCATE ON Station.tbAuditEvent
    FOR EACH STATEMENT EXECUTE FUNCTION Station.tr_append_only();

REVOKE ALL ON Station.tbNurseProfileRevision, Station.tbAuditEvent FROM PUBLIC;
REVOKE UPDATE, DELETE, TRUNCATE ON Station.tbNurseProfileRevision, Station.tbAuditEvent FROM CURRENT_USER;
GRANT SELECT, INSERT ON Station.tbNurseProfileRevision, Station.tbAuditEvent TO CURRENT_USER;
