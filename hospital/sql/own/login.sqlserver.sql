-- The program's own tables for the log-in, beside the hospital's (never altering them).
-- Batches are separated by lines holding only GO.

USE Build_File
GO
-- Wrong log-ins under names that are no employee's, counted like an employee's. A name is
-- kept only as its keyed hash: what was typed may be a password.
IF OBJECT_ID(N'dbo.tbLoginFailure', N'U') IS NULL
CREATE TABLE dbo.tbLoginFailure (
    UserName     varchar(60) NOT NULL PRIMARY KEY,
    FailedLogins int         NOT NULL DEFAULT 0,
    LockedUntil  varchar(30) NULL
)
GO
-- The key of those hashes: made once per database, readable by its owner alone.
IF OBJECT_ID(N'dbo.tbLoginKey', N'U') IS NULL
CREATE TABLE dbo.tbLoginKey (
    KeyText varchar(64) NOT NULL
)
GO
IF NOT EXISTS (SELECT 1 FROM dbo.tbLoginKey)
INSERT INTO dbo.tbLoginKey (KeyText) VALUES (LOWER(CONVERT(varchar(64), CRYPT_GEN_RANDOM(32), 2)))
GO
CREATE OR ALTER FUNCTION dbo.fn_Login_NameKey (@UserName nvarchar(60))
RETURNS varchar(32)
AS
BEGIN
    RETURN (SELECT TOP 1 LEFT(LOWER(CONVERT(varchar(64), HASHBYTES('SHA2_256',
                CONVERT(varbinary(max), k.KeyText + UPPER(CONVERT(varchar(60), @UserName)))), 2)), 32)
              FROM dbo.tbLoginKey k)
END
GO
-- One log-in attempt under a typed name at the server's time (a workstation's clock must
-- not move a lock), as Build_File.fn_Login_Attempt does on PostgreSQL: counted before the
-- password is checked, no hash for a locked account, an unknown name only as its keyed hash.
CREATE OR ALTER PROCEDURE dbo.sp_Login_Attempt
    @UserName nvarchar(60)
AS
BEGIN
    SET NOCOUNT ON
    SET XACT_ABORT ON
    DECLARE @max int = 5
    DECLARE @at datetime2 = SYSUTCDATETIME()
    DECLARE @lockEnd varchar(30) = CONVERT(varchar(19), DATEADD(minute, 15, @at), 126) + 'Z'
    DECLARE @code varchar(20), @held varchar(30), @failed int, @key varchar(32), @matches int
    BEGIN TRANSACTION
    SELECT @matches = COUNT(*) FROM dbo.tbEmployee WITH (UPDLOCK, HOLDLOCK)
     WHERE (UPPER(UserName) = UPPER(@UserName) OR EmployeeCode = UPPER(@UserName)) AND Active <> 0
    IF @matches = 1
    BEGIN
        SELECT @code = EmployeeCode, @held = LockedUntil FROM dbo.tbEmployee
         WHERE (UPPER(UserName) = UPPER(@UserName) OR EmployeeCode = UPPER(@UserName)) AND Active <> 0
        IF @held IS NOT NULL AND @at < CONVERT(datetime2, LEFT(@held, 19), 126)
        BEGIN
            COMMIT TRANSACTION
            SELECT @code AS EmployeeCode, NULL AS LastName, NULL AS FirstName, NULL AS MiddleName,
                   NULL AS Position, NULL AS PasswordHash, @held AS LockedUntil, 1 AS Locked, NULL AS NameKey
            RETURN
        END
        UPDATE dbo.tbEmployee SET @failed = FailedLogins = FailedLogins + 1 WHERE EmployeeCode = @code
        IF @failed >= @max
            UPDATE dbo.tbEmployee SET FailedLogins = 0, LockedUntil = @lockEnd WHERE EmployeeCode = @code
        COMMIT TRANSACTION
        SELECT EmployeeCode, LastName, FirstName, MiddleName, Position, PasswordHash,
               CASE WHEN @failed >= @max THEN @lockEnd END AS LockedUntil, 0 AS Locked, NULL AS NameKey
          FROM dbo.tbEmployee WHERE EmployeeCode = @code
        RETURN
    END
    SET @key = dbo.fn_Login_NameKey(@UserName)
    SELECT @held = LockedUntil FROM dbo.tbLoginFailure WITH (UPDLOCK, HOLDLOCK) WHERE UserName = @key
    IF @held IS NOT NULL AND @at < CONVERT(datetime2, LEFT(@held, 19), 126)
    BEGIN
        COMMIT TRANSACTION
        SELECT NULL AS EmployeeCode, NULL AS LastName, NULL AS FirstName, NULL AS MiddleName, NULL AS Position,
               NULL AS PasswordHash, @held AS LockedUntil, 1 AS Locked, @key AS NameKey
        RETURN
    END
    UPDATE dbo.tbLoginFailure SET @failed = FailedLogins = FailedLogins + 1 WHERE UserName = @key
    IF @@ROWCOUNT = 0
    BEGIN
        INSERT INTO dbo.tbLoginFailure (UserName, FailedLogins) VALUES (@key, 1)
        SET @failed = 1
    END
    IF @failed >= @max
        UPDATE dbo.tbLoginFailure SET FailedLogins = 0, LockedUntil = @lockEnd WHERE UserName = @key
    COMMIT TRANSACTION
    SELECT NULL AS EmployeeCode, NULL AS LastName, NULL AS FirstName, NULL AS MiddleName, NULL AS Position,
           NULL AS PasswordHash, CASE WHEN @failed >= @max THEN @lockEnd END AS LockedUntil, 0 AS Locked,
           @key AS NameKey
END
GO
-- The password of the last attempt was right: the count starts again, a lock it started is lifted.
CREATE OR ALTER PROCEDURE dbo.sp_Login_Succeeded
    @EmployeeCode varchar(20)
AS
BEGIN
    SET NOCOUNT ON
    UPDATE dbo.tbEmployee SET FailedLogins = 0, LockedUntil = NULL WHERE EmployeeCode = @EmployeeCode
END
GO
