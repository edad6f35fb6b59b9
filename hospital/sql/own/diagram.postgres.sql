-- The program's own store of a diagram view: the row of the (admission, file name) is replaced,
-- or added where there is none, in one call that takes the drawing's bytes once, as a binary
-- parameter. The hospital's image table has no unique key to insert-or-update on, and it is not
-- ours to add one: the stores of one view wait for each other on a lock of the transaction, so
-- that two first stores of a view at once add one row, not two.
SET client_min_messages = warning;
CREATE OR REPLACE FUNCTION Patient_Data.fn_Store_PatientImage(
    p_hospnum text, p_idnum text, p_doctorid text, p_transdate text, p_filename text, p_filetype text,
    p_filesize integer, p_imgnote text, p_patimage bytea)
RETURNS integer LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    stored integer;
BEGIN
    PERFORM pg_advisory_xact_lock(hashtext('tbpatientimage ' || p_idnum || ' ' || p_filename));
    UPDATE Patient_Data.tbpatientimage SET HospNum = p_hospnum, DoctorID = p_doctorid,
        TransDate = p_transdate, FileType = p_filetype, FileSize = p_filesize, imgnote = p_imgnote,
        PatImage = p_patimage
     WHERE IDNum = p_idnum AND FileName = p_filename;
    GET DIAGNOSTICS stored = ROW_COUNT;
    IF stored = 0 THEN
        INSERT INTO Patient_Data.tbpatientimage (HospNum, IDNum, DoctorID, TransDate, FileName, FileType,
            FileSize, imgnote, PatImage)
        VALUES (p_hospnum, p_idnum, p_doctorid, p_transdate, p_filename, p_filetype, p_filesize, p_imgnote,
            p_patimage);
        stored := 1;
    END IF;
    RETURN stored;
END
$$;
-- Only the roles the runtime grants (hospital-admin grant-runtime) may call it.
REVOKE ALL ON FUNCTION Patient_Data.fn_Store_PatientImage(text, text, text, text, text, text, integer, text,
    bytea) FROM PUBLIC;
