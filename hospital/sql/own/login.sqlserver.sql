-- The program's own tables for the log-in, beside the hospital's (never altering them).
-- Batches are separated by lines holding only GO.

USE Build_File
GO
-- Wrong log-ins under names that are no employee's, counted like an employee's.
IF OBJECT_ID(N'dbo.tbLoginFailure', N'U') IS NULL
CREATE TABLE dbo.tbLoginFailure (
    UserName     varchar(60) NOT NULL PRIMARY KEY,
    FailedLogins int         NOT NULL DEFAULT 0,
    LockedUntil  varchar(30) NULL
)
GO
