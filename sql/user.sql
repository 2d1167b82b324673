/* The user database: what readers add to a book (reading points, notes, visited pages) and the names of
   the pages they marked or visited.

   Run on a new, empty database whose default character set is UTF8. Every reader's row carries the
   reader's code in `usuario`; `bloque` holds a page code of the book database. */

CREATE TABLE punto_lectura (
  codigo  INTEGER NOT NULL,
  usuario INTEGER NOT NULL,
  bloque  INTEGER NOT NULL,
  nombre  VARCHAR(255),
  fecha   TIMESTAMP,
  coorx   INTEGER DEFAULT 0,
  coory   INTEGER DEFAULT 0,
  CONSTRAINT pk_punto_lectura PRIMARY KEY (codigo)
);
CREATE INDEX ix_punto_lectura_usuario ON punto_lectura (usuario, bloque);

CREATE TABLE postit (
  codigo  INTEGER NOT NULL,
  usuario INTEGER NOT NULL,
  bloque  INTEGER NOT NULL,
  titulo  VARCHAR(255),
  texto   BLOB SUB_TYPE TEXT,
  fecha   TIMESTAMP,
  coorx   INTEGER DEFAULT 0,
  coory   INTEGER DEFAULT 0,
  CONSTRAINT pk_postit PRIMARY KEY (codigo)
);
CREATE INDEX ix_postit_usuario ON postit (usuario, bloque);

CREATE TABLE bloque_visitado (
  bloque   INTEGER NOT NULL,
  usuario  INTEGER NOT NULL,
  fecha    TIMESTAMP,
  visitado INTEGER DEFAULT 0,
  CONSTRAINT pk_bloque_visitado PRIMARY KEY (usuario, bloque)
);
CREATE INDEX ix_bloque_visitado_fecha ON bloque_visitado (usuario, fecha);

CREATE TABLE bloque_dos (
  codigo INTEGER NOT NULL,
  nombre VARCHAR(255),
  CONSTRAINT pk_bloque_dos PRIMARY KEY (codigo)
);

/* GET_GENERATOR: Gen 0 gives the schema version 65541 (hexadecimal 00010005); 203 a new note code;
   204 a new reading-point code. A code is new within its table even when rows were stored with codes of
   their own (an imported user database): the sequence then jumps past the highest code. */
CREATE SEQUENCE gen_version;
SET GENERATOR gen_version TO 65541;
CREATE SEQUENCE gen_postit;
CREATE SEQUENCE gen_punto_lectura;

CREATE EXCEPTION e_generator 'Unknown generator id';

SET TERM ^ ;
CREATE PROCEDURE GET_GENERATOR (Gen INTEGER) RETURNS (Val INTEGER) AS
DECLARE VARIABLE highest INTEGER;
BEGIN
  IF (Gen = 0) THEN
    Val = GEN_ID(gen_version, 0);
  ELSE IF (Gen = 203) THEN
  BEGIN
    Val = GEN_ID(gen_postit, 1);
    IF (EXISTS (SELECT 1 FROM postit WHERE codigo = :Val)) THEN
    BEGIN
      SELECT MAX(codigo) FROM postit INTO :highest;
      Val = GEN_ID(gen_postit, highest - Val + 1);
    END
  END
  ELSE IF (Gen = 204) THEN
  BEGIN
    Val = GEN_ID(gen_punto_lectura, 1);
    IF (EXISTS (SELECT 1 FROM punto_lectura WHERE codigo = :Val)) THEN
    BEGIN
      SELECT MAX(codigo) FROM punto_lectura INTO :highest;
      Val = GEN_ID(gen_punto_lectura, highest - Val + 1);
    END
  END
  ELSE
    EXCEPTION e_generator;
END^
SET TERM ; ^

/* Any login keeps its reader data here. */
GRANT USAGE ON SEQUENCE gen_version TO PROCEDURE GET_GENERATOR;
GRANT USAGE ON SEQUENCE gen_postit TO PROCEDURE GET_GENERATOR;
GRANT USAGE ON SEQUENCE gen_punto_lectura TO PROCEDURE GET_GENERATOR;
GRANT USAGE ON EXCEPTION e_generator TO PROCEDURE GET_GENERATOR;
GRANT SELECT ON postit TO PROCEDURE GET_GENERATOR;
GRANT SELECT ON punto_lectura TO PROCEDURE GET_GENERATOR;
GRANT EXECUTE ON PROCEDURE GET_GENERATOR TO PUBLIC;
GRANT SELECT, INSERT, UPDATE, DELETE ON punto_lectura TO PUBLIC;
GRANT SELECT, INSERT, UPDATE, DELETE ON postit TO PUBLIC;
GRANT SELECT, INSERT, UPDATE, DELETE ON bloque_visitado TO PUBLIC;
GRANT SELECT, INSERT, UPDATE, DELETE ON bloque_dos TO PUBLIC;

COMMIT;
