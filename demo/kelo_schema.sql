/* KELO demo business database, SQL dialect 1.
   Created by quandor_demodb (the tool runs this script statement by statement through the
   embedded engine; isql-fb can run it too after a CREATE DATABASE).

   Firebird walks an index only in the direction it was built. Every key that is read
   backwards (the table view's last page and previous pages use "order by KEY desc") has a
   descending index as well; without it a reverse-ordered read sorts the whole table first. */

SET SQL DIALECT 1;

/* Customers. NR is the key; the audit columns are filled by the table view on write. */
CREATE TABLE KUNDEN (
    NR          INTEGER NOT NULL,
    NAME        VARCHAR(40),
    ORT         VARCHAR(40),
    PLZ         VARCHAR(10),
    DATUM       DATE,
    SATZART     CHAR(2) DEFAULT 'KU',
    AENDBED     VARCHAR(20),
    AENDDATUM   DATE,
    CREATEBED   VARCHAR(20),
    CREATEDATUM DATE,
    CONSTRAINT PK_KUNDEN PRIMARY KEY (NR)
);
CREATE DESCENDING INDEX KUNDEN_NR_DESC ON KUNDEN (NR);
CREATE INDEX KUNDEN_NAME ON KUNDEN (NAME);

/* Contacts of a customer: a key of two columns. */
CREATE TABLE KONTAKTE (
    NR      INTEGER NOT NULL,
    POS     INTEGER NOT NULL,
    DATUM   DATE,
    NOTIZ   VARCHAR(80),
    CONSTRAINT PK_KONTAKTE PRIMARY KEY (NR, POS)
);
CREATE DESCENDING INDEX KONTAKTE_KEY_DESC ON KONTAKTE (NR, POS);

/* Event log: no unique index at all, only a plain index on DATUM. */
CREATE TABLE PROTOKOLL (
    DATUM    DATE,
    BEDIENER VARCHAR(20),
    TEXT     VARCHAR(200)
);
CREATE INDEX PROTOKOLL_DATUM ON PROTOKOLL (DATUM);

/* Journal: its only unique index is descending, so it offers no ascending key. */
CREATE TABLE JOURNAL (
    NR    INTEGER NOT NULL,
    TEXT  VARCHAR(80)
);
CREATE UNIQUE DESCENDING INDEX JOURNAL_NR_DESC ON JOURNAL (NR);

/* Document headers; KZAusdruck "1" marks a printed document. */
CREATE TABLE BELEG (
    BELEGTYP    CHAR(1) NOT NULL,
    BELEGART    CHAR(2) NOT NULL,
    BELEGNR     INTEGER NOT NULL,
    KUNDENNR    INTEGER,
    DATUM       DATE,
    BETRAG      NUMERIC(9,2),
    KZAUSDRUCK  CHAR(1) DEFAULT '0',
    BEMERKUNG   BLOB SUB_TYPE 1,
    AENDBED     VARCHAR(20),
    AENDDATUM   DATE,
    CREATEBED   VARCHAR(20),
    CREATEDATUM DATE,
    CONSTRAINT PK_BELEG PRIMARY KEY (BELEGTYP, BELEGART, BELEGNR)
);
CREATE DESCENDING INDEX BELEG_KEY_DESC ON BELEG (BELEGTYP, BELEGART, BELEGNR);

/* Document positions. */
CREATE TABLE BELEGPOS (
    BELEGTYP   CHAR(1) NOT NULL,
    BELEGART   CHAR(2) NOT NULL,
    BELEGNR    INTEGER NOT NULL,
    POSNR      INTEGER NOT NULL,
    ARTIKELNR  VARCHAR(20),
    TEXT       VARCHAR(60),
    MENGE      NUMERIC(9,3),
    PREIS      NUMERIC(9,2),
    CONSTRAINT PK_BELEGPOS PRIMARY KEY (BELEGTYP, BELEGART, BELEGNR, POSNR)
);
CREATE DESCENDING INDEX BELEGPOS_KEY_DESC ON BELEGPOS (BELEGTYP, BELEGART, BELEGNR, POSNR);

/* Number definitions. Rows with SATZART "TI" define the numbering of a key: IND1 is the
   table, IND2, IND3 the values of its record-kind parameters in order, F2 the key column,
   W1 and W2 the range, W3 the number given out last, W4 unused. Numbers are texts. */
CREATE TABLE KELODEF (
    SATZART CHAR(2) NOT NULL,
    IND1    VARCHAR(31) NOT NULL,
    IND2    VARCHAR(20) DEFAULT '' NOT NULL,
    IND3    VARCHAR(20) DEFAULT '' NOT NULL,
    F1      VARCHAR(31),
    F2      VARCHAR(31),
    W1      VARCHAR(20),
    W2      VARCHAR(20),
    W3      VARCHAR(20),
    W4      VARCHAR(20),
    CONSTRAINT PK_KELODEF PRIMARY KEY (SATZART, IND1, IND2, IND3)
);

/* Record locks and operator sessions, kept by KELO_LOCK20 only.
   A record lock is the row (DATEI, REFERENZ) with its holder (BEDIENER, RECHNER) and the
   time it was taken. An operator session is the row DATEI = '$BEDIENER$',
   REFERENZ = the operator key, with the computer and the session's start. */
CREATE TABLE LOCKING (
    DATEI    VARCHAR(31) NOT NULL,
    REFERENZ VARCHAR(60) NOT NULL,
    BEDIENER VARCHAR(20) DEFAULT '' NOT NULL,
    RECHNER  VARCHAR(60) DEFAULT '' NOT NULL,
    DATUM    DATE,
    CONSTRAINT PK_LOCKING PRIMARY KEY (DATEI, REFERENZ)
);
CREATE INDEX LOCKING_BEDIENER ON LOCKING (BEDIENER);

SET TERM ^ ;

/* KELO_LOCK20 grants, refuses and releases record locks and operator sessions.
   Arguments: DATEI (table, or '$BEDIENER$' for the operator session), REFERENZ (record
   reference), BEDIENER (operator key, may be empty), RECHNER (computer), DATUM (start of
   the caller's session; NULL or 30.12.1899 when none was started), MODUS ('1' lock,
   '0' release). One result row: ERRCODE, and for refusals the holder ABEDIENER, ARECHNER
   and since when ADATUM.
   ERRCODE
     2  the caller's session was started (DATUM set) but the session row of BEDIENER on
        RECHNER is gone (the operator was logged off elsewhere). An operator without a
        session (empty BEDIENER or no DATUM) never gets 2.
     1  session lock: BEDIENER is logged in on another computer (holder in the A columns).
     3  record lock: (DATEI, REFERENZ) is held by another operator or computer.
     4  release: the caller holds no such lock.
     9  MODUS is neither '1' nor '0'.
     0  otherwise: the lock is granted (or released). A granted session lock writes the
        operator's session row with the current time and returns that start in ADATUM;
        a granted record lock returns the time it was taken.
   The session of an empty operator is granted without a row. Two callers racing for the
   same free lock are separated by the primary key: the second gets the database's
   conflict error. */
CREATE PROCEDURE KELO_LOCK20 (
    DATEI    VARCHAR(31),
    REFERENZ VARCHAR(60),
    BEDIENER VARCHAR(20),
    RECHNER  VARCHAR(60),
    DATUM    DATE,
    MODUS    CHAR(1))
RETURNS (
    ERRCODE   INTEGER,
    ABEDIENER VARCHAR(20),
    ARECHNER  VARCHAR(60),
    ADATUM    DATE)
AS
DECLARE VARIABLE JETZT DATE;
BEGIN
    ERRCODE = 0;
    JETZT = CAST('NOW' AS DATE);
    DATEI = UPPER(COALESCE(DATEI, ''));
    REFERENZ = COALESCE(REFERENZ, '');
    BEDIENER = COALESCE(BEDIENER, '');
    RECHNER = COALESCE(RECHNER, '');
    IF (DATEI = '$BEDIENER$') THEN
        REFERENZ = BEDIENER;

    IF (BEDIENER <> '' AND DATUM IS NOT NULL AND DATUM > CAST('1899-12-30 00:00:00' AS DATE)) THEN
    BEGIN
        IF (NOT EXISTS (SELECT 1 FROM LOCKING
                        WHERE DATEI = '$BEDIENER$' AND REFERENZ = :BEDIENER
                          AND RECHNER = :RECHNER)) THEN
        BEGIN
            ERRCODE = 2;
            SUSPEND;
            EXIT;
        END
    END

    IF (MODUS = '1') THEN
    BEGIN
        IF (DATEI = '$BEDIENER$') THEN
        BEGIN
            IF (BEDIENER = '') THEN
            BEGIN
                ADATUM = JETZT;
                SUSPEND;
                EXIT;
            END
            FOR SELECT FIRST 1 BEDIENER, RECHNER, DATUM FROM LOCKING
                WHERE DATEI = '$BEDIENER$' AND REFERENZ = :BEDIENER AND RECHNER <> :RECHNER
                INTO :ABEDIENER, :ARECHNER, :ADATUM
            DO
                ERRCODE = 1;
            IF (ERRCODE = 1) THEN
            BEGIN
                SUSPEND;
                EXIT;
            END
            ADATUM = JETZT;
            UPDATE OR INSERT INTO LOCKING (DATEI, REFERENZ, BEDIENER, RECHNER, DATUM)
                VALUES ('$BEDIENER$', :BEDIENER, :BEDIENER, :RECHNER, :ADATUM)
                MATCHING (DATEI, REFERENZ);
            SUSPEND;
            EXIT;
        END

        FOR SELECT BEDIENER, RECHNER, DATUM FROM LOCKING
            WHERE DATEI = :DATEI AND REFERENZ = :REFERENZ
            INTO :ABEDIENER, :ARECHNER, :ADATUM
        DO
            IF (ABEDIENER <> BEDIENER OR ARECHNER <> RECHNER) THEN
                ERRCODE = 3;
        IF (ERRCODE = 3) THEN
        BEGIN
            SUSPEND;
            EXIT;
        END
        ABEDIENER = NULL;
        ARECHNER = NULL;
        ADATUM = JETZT;
        /* Only the caller's own lock is renewed. A free lock is inserted: a lock that another
           caller took since the look above then breaks the primary key instead of being
           taken over (both would hold it). */
        UPDATE LOCKING SET DATUM = :ADATUM
            WHERE DATEI = :DATEI AND REFERENZ = :REFERENZ
              AND BEDIENER = :BEDIENER AND RECHNER = :RECHNER;
        IF (ROW_COUNT = 0) THEN
            INSERT INTO LOCKING (DATEI, REFERENZ, BEDIENER, RECHNER, DATUM)
                VALUES (:DATEI, :REFERENZ, :BEDIENER, :RECHNER, :ADATUM);
        SUSPEND;
        EXIT;
    END

    IF (MODUS = '0') THEN
    BEGIN
        DELETE FROM LOCKING
            WHERE DATEI = :DATEI AND REFERENZ = :REFERENZ
              AND BEDIENER = :BEDIENER AND RECHNER = :RECHNER;
        IF (ROW_COUNT = 0 AND NOT (DATEI = '$BEDIENER$' AND BEDIENER = '')) THEN
            ERRCODE = 4;
        SUSPEND;
        EXIT;
    END

    ERRCODE = 9;
    SUSPEND;
END^

SET TERM ; ^

/* KUNDEN is filled by quandor_demodb with an EXECUTE BLOCK loop (demodb.cpp). */

INSERT INTO KELODEF (SATZART, IND1, IND2, IND3, F1, F2, W1, W2, W3, W4)
    VALUES ('TI', 'KUNDEN', '', '', '', 'NR', '5000000', '5999999', '5000000', '');
INSERT INTO KELODEF (SATZART, IND1, IND2, IND3, F1, F2, W1, W2, W3, W4)
    VALUES ('TI', 'BELEG', 'R', 'RE', '', 'BELEGNR', '4700', '4999', '4712', '');
INSERT INTO KELODEF (SATZART, IND1, IND2, IND3, F1, F2, W1, W2, W3, W4)
    VALUES ('TI', 'BELEG', 'A', 'AN', '', 'BELEGNR', '100', '999', '', '');
INSERT INTO KELODEF (SATZART, IND1, IND2, IND3, F1, F2, W1, W2, W3, W4)
    VALUES ('TI', 'JOURNAL', '', '', '', 'NR', 'A0', 'Z9', 'A9', '');

INSERT INTO KONTAKTE (NR, POS, DATUM, NOTIZ) VALUES (1, 1, '2024-03-01', 'Erstkontakt');
INSERT INTO KONTAKTE (NR, POS, DATUM, NOTIZ) VALUES (1, 2, '2024-03-15', 'Angebot geschickt');
INSERT INTO KONTAKTE (NR, POS, DATUM, NOTIZ) VALUES (2, 1, '2024-04-02', 'Rückruf erbeten');

INSERT INTO PROTOKOLL (DATUM, BEDIENER, TEXT) VALUES ('2024-05-01 08:00:00', 'MH', 'Anmeldung');
INSERT INTO PROTOKOLL (DATUM, BEDIENER, TEXT) VALUES ('2024-05-01 08:00:00', 'KS', 'Anmeldung');

INSERT INTO JOURNAL (NR, TEXT) VALUES (1, 'Jahresabschluss');
INSERT INTO JOURNAL (NR, TEXT) VALUES (2, 'Inventur');

INSERT INTO BELEG (BELEGTYP, BELEGART, BELEGNR, KUNDENNR, DATUM, BETRAG, KZAUSDRUCK, BEMERKUNG)
    VALUES ('R', 'RE', 4711, 1, '2024-06-03', 119.00, '0', 'Zahlbar sofort.');
INSERT INTO BELEG (BELEGTYP, BELEGART, BELEGNR, KUNDENNR, DATUM, BETRAG, KZAUSDRUCK)
    VALUES ('R', 'RE', 4712, 2, '2024-06-04', 59.50, '1');
INSERT INTO BELEG (BELEGTYP, BELEGART, BELEGNR, KUNDENNR, DATUM, BETRAG, KZAUSDRUCK)
    VALUES ('A', 'AN', 100, 3, '2024-06-05', 1000.00, '0');

INSERT INTO BELEGPOS (BELEGTYP, BELEGART, BELEGNR, POSNR, ARTIKELNR, TEXT, MENGE, PREIS)
    VALUES ('R', 'RE', 4711, 1, 'A-100', 'Schraube M4', 100, 0.50);
INSERT INTO BELEGPOS (BELEGTYP, BELEGART, BELEGNR, POSNR, ARTIKELNR, TEXT, MENGE, PREIS)
    VALUES ('R', 'RE', 4711, 2, 'A-200', 'Mutter M4', 100, 0.19);
