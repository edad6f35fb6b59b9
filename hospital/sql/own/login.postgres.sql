-- The program's own tables for the log-in, beside the hospital's (never altering them).
-- Wrong log-ins under names that are no employee's, counted like an employee's.
CREATE TABLE IF NOT EXISTS Build_File.tbLoginFailure (
    UserName     varchar(60) PRIMARY KEY,
    FailedLogins integer NOT NULL DEFAULT 0,
    LockedUntil  varchar(30)
);
