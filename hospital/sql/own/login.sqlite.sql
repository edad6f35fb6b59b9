-- The program's own tables for the log-in, beside the hospital's (never altering them).
-- Wrong log-ins under names that are no employee's, counted like an employee's. A name is
-- kept only as its keyed hash: what was typed may be a password.
CREATE TABLE IF NOT EXISTS Build_File.tbLoginFailure (
    UserName     TEXT PRIMARY KEY,
    FailedLogins INTEGER NOT NULL DEFAULT 0,
    LockedUntil  TEXT
);
-- The key of those hashes, made once per database.
CREATE TABLE IF NOT EXISTS Build_File.tbLoginKey (
    KeyText TEXT NOT NULL
);
INSERT INTO Build_File.tbLoginKey (KeyText)
SELECT lower(hex(randomblob(32))) WHERE NOT EXISTS (SELECT 1 FROM Build_File.tbLoginKey);
