/* The book database: books, sections, pages, blocks, placed elements and their files, frames, the
   dictionary, the interface language, skins, fonts, scripts and exams.

   Run on a new, empty database whose default character set is UTF8. Texts that are compared with "=",
   LIKE or STARTING WITH, or sorted, are VARCHAR; stored objects, files and UTF-16 texts are binary blobs;
   long texts read as strings are text blobs. The viewer only reads this database. */

CREATE TABLE libro (
  codigo        INTEGER NOT NULL,
  nombre        VARCHAR(255),
  opciones      INTEGER DEFAULT 0,
  pagina_inicio INTEGER DEFAULT 0,
  pagina_volver INTEGER DEFAULT 0,
  estilo        INTEGER DEFAULT 0,
  orden         INTEGER DEFAULT 0,
  CONSTRAINT pk_libro PRIMARY KEY (codigo)
);

CREATE TABLE seccion (
  codigo   INTEGER NOT NULL,
  libro    INTEGER,
  seccion  INTEGER DEFAULT 0,
  nombre   VARCHAR(255),
  estilo   INTEGER DEFAULT 0,
  orden    INTEGER DEFAULT 0,
  numerar  INTEGER DEFAULT 0,
  opciones INTEGER DEFAULT 0,
  CONSTRAINT pk_seccion PRIMARY KEY (codigo)
);
CREATE INDEX ix_seccion_libro ON seccion (libro);

CREATE TABLE pagina (
  codigo      INTEGER NOT NULL,
  seccion     INTEGER,
  bloque      INTEGER,
  orden       INTEGER DEFAULT 0,
  alias       VARCHAR(255),
  opciones    INTEGER DEFAULT 0,
  cab_pagina  INTEGER DEFAULT 0,
  cab_coorx   INTEGER DEFAULT 0,
  cab_coory   INTEGER DEFAULT 0,
  cab_flags   INTEGER DEFAULT 0,
  pie_pagina  INTEGER DEFAULT 0,
  pie_coorx   INTEGER DEFAULT 0,
  pie_coory   INTEGER DEFAULT 0,
  pie_flags   INTEGER DEFAULT 0,
  propiedades BLOB SUB_TYPE BINARY,
  CONSTRAINT pk_pagina PRIMARY KEY (codigo)
);
CREATE INDEX ix_pagina_seccion ON pagina (seccion);
CREATE INDEX ix_pagina_alias ON pagina (alias);

CREATE TABLE bloque (
  codigo      INTEGER NOT NULL,
  nombre      VARCHAR(255),
  descripcion VARCHAR(2000),
  tipo        INTEGER DEFAULT 0,
  opciones    INTEGER DEFAULT 0,
  CONSTRAINT pk_bloque PRIMARY KEY (codigo)
);

CREATE TABLE bloque_elemento (
  codigo   INTEGER NOT NULL,
  bloque   INTEGER,
  elemento INTEGER,
  orden    INTEGER DEFAULT 0,
  coorx    INTEGER DEFAULT 0,
  coory    INTEGER DEFAULT 0,
  ancho    INTEGER DEFAULT 0,
  altura   INTEGER DEFAULT 0,
  flags    INTEGER DEFAULT 0,
  llamapag INTEGER DEFAULT 0,
  llamaele INTEGER DEFAULT 0,
  marco    INTEGER DEFAULT 0,
  CONSTRAINT pk_bloque_elemento PRIMARY KEY (codigo)
);
CREATE INDEX ix_bloque_elemento_bloque ON bloque_elemento (bloque, orden, codigo);
CREATE INDEX ix_bloque_elemento_elemento ON bloque_elemento (elemento);

CREATE TABLE elemento (
  codigo      INTEGER NOT NULL,
  tipo_elem   INTEGER DEFAULT 0,
  nombre      VARCHAR(255),
  descripcion VARCHAR(2000),
  ruta        VARCHAR(1024),
  opciones    INTEGER DEFAULT 0,
  categoria   INTEGER DEFAULT 0,
  contenido   BLOB SUB_TYPE BINARY,
  CONSTRAINT pk_elemento PRIMARY KEY (codigo)
);
CREATE INDEX ix_elemento_nombre ON elemento (nombre);
CREATE INDEX ix_elemento_tipo ON elemento (tipo_elem);

CREATE TABLE archivo (
  elemento INTEGER NOT NULL,
  archivo  INTEGER NOT NULL,
  nombre   VARCHAR(255),
  CONSTRAINT pk_archivo PRIMARY KEY (elemento, archivo)
);
CREATE INDEX ix_archivo_archivo ON archivo (archivo);

CREATE TABLE categoria (
  codigo INTEGER NOT NULL,
  nombre VARCHAR(255),
  CONSTRAINT pk_categoria PRIMARY KEY (codigo)
);

CREATE TABLE marco (
  codigo    INTEGER NOT NULL,
  contenido BLOB SUB_TYPE BINARY,
  CONSTRAINT pk_marco PRIMARY KEY (codigo)
);

CREATE TABLE diccionario (
  codigo     INTEGER NOT NULL,
  palabra    VARCHAR(255),
  definicion BLOB SUB_TYPE TEXT,
  llamapag   INTEGER DEFAULT 0,
  llamaele   INTEGER DEFAULT 0,
  CONSTRAINT pk_diccionario PRIMARY KEY (codigo)
);
CREATE INDEX ix_diccionario_palabra ON diccionario (palabra);

CREATE TABLE idioma (
  guid      VARCHAR(64) NOT NULL,
  contenido BLOB SUB_TYPE BINARY,
  CONSTRAINT pk_idioma PRIMARY KEY (guid)
);

CREATE TABLE estilo (
  codigo    INTEGER NOT NULL,
  nombre    VARCHAR(255),
  contenido BLOB SUB_TYPE BINARY,
  CONSTRAINT pk_estilo PRIMARY KEY (codigo)
);

CREATE TABLE fuente (
  codigo    INTEGER NOT NULL,
  contenido BLOB SUB_TYPE BINARY,
  CONSTRAINT pk_fuente PRIMARY KEY (codigo)
);

CREATE TABLE script (
  nombre    VARCHAR(255) NOT NULL,
  contenido BLOB SUB_TYPE TEXT,
  syntax    VARCHAR(64),
  CONSTRAINT pk_script PRIMARY KEY (nombre)
);

CREATE TABLE examen (
  codigo INTEGER NOT NULL,
  nombre VARCHAR(255),
  CONSTRAINT pk_examen PRIMARY KEY (codigo)
);

CREATE TABLE pregunta (
  codigo INTEGER NOT NULL,
  nombre VARCHAR(255),
  CONSTRAINT pk_pregunta PRIMARY KEY (codigo)
);

CREATE TABLE pregunta_examen (
  examen   INTEGER NOT NULL,
  pregunta INTEGER NOT NULL,
  orden    INTEGER DEFAULT 0,
  CONSTRAINT pk_pregunta_examen PRIMARY KEY (examen, pregunta)
);

CREATE TABLE pregunta_elemento (
  codigo   INTEGER NOT NULL,
  elemento INTEGER,
  llamaele INTEGER DEFAULT 0,
  CONSTRAINT pk_pregunta_elemento PRIMARY KEY (codigo)
);
CREATE INDEX ix_pregunta_elemento_elemento ON pregunta_elemento (elemento);

/* The schema version, read by GET_GENERATOR with Gen 0: 65543 (hexadecimal 00010007). */
CREATE SEQUENCE gen_version;
SET GENERATOR gen_version TO 65543;

CREATE EXCEPTION e_generator 'Unknown generator id';

SET TERM ^ ;
CREATE PROCEDURE GET_GENERATOR (Gen INTEGER) RETURNS (Val INTEGER) AS
BEGIN
  IF (Gen = 0) THEN
    Val = GEN_ID(gen_version, 0);
  ELSE
    EXCEPTION e_generator;
END^
SET TERM ; ^

/* Any login reads the book. */
GRANT USAGE ON SEQUENCE gen_version TO PROCEDURE GET_GENERATOR;
GRANT USAGE ON EXCEPTION e_generator TO PROCEDURE GET_GENERATOR;
GRANT EXECUTE ON PROCEDURE GET_GENERATOR TO PUBLIC;
GRANT SELECT ON libro TO PUBLIC;
GRANT SELECT ON seccion TO PUBLIC;
GRANT SELECT ON pagina TO PUBLIC;
GRANT SELECT ON bloque TO PUBLIC;
GRANT SELECT ON bloque_elemento TO PUBLIC;
GRANT SELECT ON elemento TO PUBLIC;
GRANT SELECT ON archivo TO PUBLIC;
GRANT SELECT ON categoria TO PUBLIC;
GRANT SELECT ON marco TO PUBLIC;
GRANT SELECT ON diccionario TO PUBLIC;
GRANT SELECT ON idioma TO PUBLIC;
GRANT SELECT ON estilo TO PUBLIC;
GRANT SELECT ON fuente TO PUBLIC;
GRANT SELECT ON script TO PUBLIC;
GRANT SELECT ON examen TO PUBLIC;
GRANT SELECT ON pregunta TO PUBLIC;
GRANT SELECT ON pregunta_examen TO PUBLIC;
GRANT SELECT ON pregunta_elemento TO PUBLIC;

COMMIT;
