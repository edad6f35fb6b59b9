-- The program's own tables for the log-in, beside the hospital's (never altering them).
SET client_min_messages = warning;

-- Wrong log-ins under names that are no employee's, counted like an employee's. A name is
-- kept only as its keyed hash (see fn_Login_NameKey): what was typed may be a password.
CREATE TABLE IF NOT EXISTS Build_File.tbLoginFailure (
    UserName     varchar(60) PRIMARY KEY,
    FailedLogins integer NOT NULL DEFAULT 0,
    LockedUntil  varchar(30)
);

-- The key of those hashes: made once per database, readable by its owner alone.
CREATE TABLE IF NOT EXISTS Build_File.tbLoginKey (
    KeyText varchar(64) NOT NULL
);
INSERT INTO Build_File.tbLoginKey (KeyText)
SELECT replace(gen_random_uuid()::text || gen_random_uuid()::text, '-', '')
 WHERE NOT EXISTS (SELECT 1 FROM Build_File.tbLoginKey);
REVOKE ALL ON Build_File.tbLoginKey, Build_File.tbLoginFailure FROM PUBLIC;

-- A typed name that is no employee's, as the trail and the failure count keep it: repeated
-- attempts under one name share the hash, and without the key no list of guesses finds it.
CREATE OR REPLACE FUNCTION Build_File.fn_Login_NameKey(p_user text)
RETURNS text LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
    SELECT left(encode(sha256(convert_to(k.KeyText || upper(p_user), 'UTF8')), 'hex'), 32)
      FROM Build_File.tbLoginKey k LIMIT 1;
$$;

-- The clock of the lock-out is the server's: a workstation's clock, wrong or set back by
-- its user, must not shorten or lift a lock. A function of its own, which only the owner of
-- the tables may replace, so that a test database can fix the time without any caller
-- having a say in it.
CREATE OR REPLACE FUNCTION Build_File.fn_Login_Now()
RETURNS timestamptz LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp AS $$
    SELECT now();
$$;
REVOKE ALL ON FUNCTION Build_File.fn_Login_Now() FROM PUBLIC;

-- Before, the workstation handed in its own time: that form is gone.
DROP FUNCTION IF EXISTS Build_File.fn_Login_Attempt(text, text);

-- One log-in attempt under a typed name (user name in any case, or employee code), at the
-- server's time. The call itself counts as a wrong password until fn_Login_Succeeded says
-- otherwise, so the count holds whatever the caller does next.
-- A locked account gets no hash. LockedUntil is the lock in force (Locked = 1) or the one
-- this attempt starts if its password is wrong (Locked = 0). A name that is no employee's
-- is counted in tbLoginFailure under its keyed hash, which comes back as NameKey.
CREATE OR REPLACE FUNCTION Build_File.fn_Login_Attempt(p_user text)
RETURNS TABLE (EmployeeCode text, LastName text, FirstName text, MiddleName text, "Position" text,
               PasswordHash text, LockedUntil text, Locked integer, NameKey text)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    max_failed constant integer := 5;
    lock_time constant interval := interval '15 minutes';
    now_at constant timestamptz := Build_File.fn_Login_Now();
    lock_end constant text := to_char((now_at + lock_time) AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS"Z"');
    matches integer;
    e Build_File.tbEmployee%ROWTYPE;
    name_key text;
    held text;
    failed integer;
BEGIN
    SELECT count(*) INTO matches FROM Build_File.tbEmployee x
     WHERE (upper(x.UserName) = upper(p_user) OR x.EmployeeCode = upper(p_user)) AND x.Active <> 0;
    IF matches = 1 THEN
        SELECT * INTO e FROM Build_File.tbEmployee x
         WHERE (upper(x.UserName) = upper(p_user) OR x.EmployeeCode = upper(p_user)) AND x.Active <> 0
           FOR UPDATE;
        IF e.LockedUntil IS NOT NULL AND now_at < e.LockedUntil::timestamptz THEN
            RETURN QUERY SELECT e.EmployeeCode::text, NULL, NULL, NULL, NULL, NULL, e.LockedUntil::text, 1, NULL;
            RETURN;
        END IF;
        UPDATE Build_File.tbEmployee x SET FailedLogins = x.FailedLogins + 1
         WHERE x.EmployeeCode = e.EmployeeCode RETURNING x.FailedLogins INTO failed;
        IF failed >= max_failed THEN
            UPDATE Build_File.tbEmployee x SET FailedLogins = 0, LockedUntil = lock_end
             WHERE x.EmployeeCode = e.EmployeeCode;
        END IF;
        RETURN QUERY SELECT e.EmployeeCode::text, e.LastName::text, e.FirstName::text, e.MiddleName::text,
            e.Position::text, e.PasswordHash::text, CASE WHEN failed >= max_failed THEN lock_end END, 0, NULL;
        RETURN;
    END IF;
    name_key := Build_File.fn_Login_NameKey(p_user);
    SELECT f.LockedUntil INTO held FROM Build_File.tbLoginFailure f WHERE f.UserName = name_key FOR UPDATE;
    IF held IS NOT NULL AND now_at < held::timestamptz THEN
        RETURN QUERY SELECT NULL, NULL, NULL, NULL, NULL, NULL, held, 1, name_key;
        RETURN;
    END IF;
    INSERT INTO Build_File.tbLoginFailure AS f (UserName, FailedLogins) VALUES (name_key, 1)
    ON CONFLICT (UserName) DO UPDATE SET FailedLogins = f.FailedLogins + 1
    RETURNING f.FailedLogins INTO failed;
    IF failed >= max_failed THEN
        UPDATE Build_File.tbLoginFailure f SET FailedLogins = 0, LockedUntil = lock_end WHERE f.UserName = name_key;
    END IF;
    RETURN QUERY SELECT NULL, NULL, NULL, NULL, NULL, NULL, CASE WHEN failed >= max_failed THEN lock_end END, 0, name_key;
END
$$;

-- The password of the last attempt was right: the count starts again and a lock it
-- started is lifted.
CREATE OR REPLACE FUNCTION Build_File.fn_Login_Succeeded(p_code text)
RETURNS void LANGUAGE sql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
    UPDATE Build_File.tbEmployee SET FailedLogins = 0, LockedUntil = NULL WHERE EmployeeCode = p_code;
$$;
