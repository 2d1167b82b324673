/*
 * Turns a JSON text into a book database and a user database in a temporary folder. The text
 * passes through ParseJson into an object, which TBookFiles hands to the generator with the two
 * target paths. The keys under "book" and "user" are table names, and the keys of each row are its
 * columns. Rows refer to each other by code (page 100 is in section 10, which is in book 1), so a
 * code must be changed together with the rows that point to it.
 */
#include "BookFixture.h"

#include "BookGen.h"

#include <QJsonDocument>

#include <stdexcept>

namespace testsupport {

// Expects an object at the top level: for an array, Qt's object() returns an empty object and no
// error.
QJsonObject ParseJson(const char* text) {
  // The braces zero the structure, so it starts out as NoError.
  QJsonParseError error{};
  const QJsonDocument document = ReadDescription(QByteArray(text), &error);
  // An empty result would look just like the text {}, so bad syntax is thrown instead. The type is
  // not the Exception that the generator tests catch, so a typo in a test's JSON is not taken for
  // a refusal by the generator.
  if (error.error != QJsonParseError::NoError) throw std::runtime_error(error.errorString().toStdString());
  return document.object();
}

// Some rows are listed against their sort order. The placements of block 1000 appear as 3, 2, 1
// with orden 2, 1, 1, so sorting by orden and then by code gives 1, 2, 3, the reverse of the text.
// Book 2 likewise sorts before book 1 by orden. Elements 502 and 506 share the name "intro", so
// that name alone does not identify an element.
QJsonObject TestBookDescription() {
  // The raw string keeps both backslashes of a path and JSON then reduces them to one, so the
  // stored route is img\foto.png. Three dictionary words begin with %, _ and ', which have a
  // meaning of their own in SQL patterns and literals. In the user tables the column bloque holds
  // 100 and 101, which are codes of pagina rows; the bloque rows start at 1000.
  return ParseJson(R"json({
  "book": {
    "libro": [
      {"codigo": 1, "nombre": "Física", "opciones": 0, "pagina_inicio": 100, "pagina_volver": 101, "estilo": 1, "orden": 2},
      {"codigo": 2, "nombre": "Anexo", "orden": 1}
    ],
    "seccion": [
      {"codigo": 10, "libro": 1, "seccion": 0, "nombre": "Tema 1", "orden": 1, "numerar": 1},
      {"codigo": 11, "libro": 1, "seccion": 10, "nombre": "Tema 1.1", "orden": 1}
    ],
    "pagina": [
      {"codigo": 100, "seccion": 10, "bloque": 1000, "orden": 1, "alias": "intro", "cab_pagina": 1002,
       "cab_coorx": 5, "cab_coory": 6, "cab_flags": 1, "propiedades": {"project": ["[TPageProps]", "[End]"]}},
      {"codigo": 101, "seccion": 11, "bloque": 1001, "orden": 1, "alias": "capitulo"}
    ],
    "bloque": [
      {"codigo": 1000, "nombre": "Introducción", "descripcion": "d", "tipo": 0, "opciones": 0},
      {"codigo": 1001, "nombre": "Capítulo"},
      {"codigo": 1002, "nombre": "Cabecera"},
      {"codigo": 1003, "nombre": "Vacío"}
    ],
    "bloque_elemento": [
      {"codigo": 3, "bloque": 1000, "elemento": 500, "orden": 2, "coorx": 10, "coory": 20, "ancho": 300, "altura": 40},
      {"codigo": 2, "bloque": 1000, "elemento": 501, "orden": 1, "marco": 1},
      {"codigo": 1, "bloque": 1000, "elemento": 502, "orden": 1, "llamaele": 506},
      {"codigo": 4, "bloque": 1001, "elemento": 503, "orden": 1}
    ],
    "elemento": [
      {"codigo": 500, "tipo_elem": 4, "nombre": "texto", "contenido": {"utf16": "Hola, <B>mundo</B>"}},
      {"codigo": 501, "tipo_elem": 1, "nombre": "foto", "ruta": "img\\foto.png", "opciones": 256, "categoria": 1,
       "contenido": {"base64": "iVBORw0KGgo="}},
      {"codigo": 502, "tipo_elem": 24, "nombre": "intro"},
      {"codigo": 503, "tipo_elem": 2, "nombre": "video", "ruta": "v\\clip.mp4", "opciones": 1, "categoria": 1},
      {"codigo": 504, "tipo_elem": 33, "nombre": "lib", "opciones": 1, "contenido": {"utf16": "var x = 1;"}},
      {"codigo": 505, "tipo_elem": 37, "nombre": "datos.xml", "ruta": "datos.xml", "contenido": {"utf8": "<a/>"}},
      {"codigo": 506, "tipo_elem": 9, "nombre": "intro", "contenido": {"project": ["[TCtrlLabel:x]", "[End]"]}},
      {"codigo": 507, "tipo_elem": 9, "nombre": "solo"}
    ],
    "archivo": [{"elemento": 503, "archivo": 505, "nombre": "datos.xml"}],
    "categoria": [{"codigo": 1, "nombre": "Vídeos"}],
    "marco": [{"codigo": 1, "contenido": {"project": ["[TCtrlDBMarco]", "[End]"]}}],
    "diccionario": [
      {"codigo": 1, "palabra": "casa", "definicion": "Edificio.", "llamapag": 100},
      {"codigo": 2, "palabra": "Cosa", "definicion": "Objeto."},
      {"codigo": 3, "palabra": "%raro", "definicion": "Por ciento."},
      {"codigo": 4, "palabra": "_bajo", "definicion": "Guion."},
      {"codigo": 5, "palabra": "'comilla", "definicion": "Apóstrofo."},
      {"codigo": 6, "palabra": "árbol", "definicion": "Planta."}
    ],
    "idioma": [{"guid": "{es}", "contenido": {"utf8": "<idioma/>"}}],
    "estilo": [{"codigo": 1, "nombre": "azul", "contenido": {"base64": "UVJNQA=="}}, {"codigo": 2, "nombre": "vacío"}],
    "fuente": [{"codigo": 1, "contenido": {"base64": "AAEAAA=="}}],
    "script": [{"nombre": "inicio", "contenido": "begin end.", "syntax": "PascalScript"}],
    "examen": [{"codigo": 1, "nombre": "Examen final"}],
    "pregunta": [{"codigo": 1, "nombre": "P1"}, {"codigo": 2, "nombre": "P2"}],
    "pregunta_examen": [{"examen": 1, "pregunta": 2, "orden": 1}, {"examen": 1, "pregunta": 1, "orden": 2}],
    "pregunta_elemento": [{"codigo": 1, "elemento": 502, "llamaele": 506}]
  },
  "user": {
    "punto_lectura": [
      {"codigo": 1, "usuario": 1, "bloque": 100, "nombre": "Aquí", "fecha": "2024-03-01T10:00:00", "coorx": 5, "coory": 6},
      {"codigo": 2, "usuario": 2, "bloque": 100, "nombre": "Ajeno", "fecha": "2024-03-01T10:00:00"}
    ],
    "postit": [
      {"codigo": 1, "usuario": 1, "bloque": 100, "titulo": "Nota", "texto": "Texto largo", "fecha": "2024-03-01T10:00:00"},
      {"codigo": 2, "usuario": 2, "bloque": 100, "titulo": "Ajena", "texto": "Otra"}
    ],
    "bloque_visitado": [
      {"bloque": 100, "usuario": 1, "fecha": "2024-03-01T10:00:00", "visitado": 1},
      {"bloque": 101, "usuario": 1, "fecha": "2024-03-02T10:00:00", "visitado": 1}
    ],
    "bloque_dos": [{"codigo": 100, "nombre": "Introducción"}]
  }
})json");
}

// Members are initialised in the order of their declaration, so Dir must stay declared before Book
// and User, whose paths are made from it.
TBookFiles::TBookFiles(const QJsonObject& description)
    : Book(Dir.File(QStringLiteral("libro.fdb"))), User(Dir.File(QStringLiteral("usuarios.fdb"))) {
  // If the generator throws, the constructor does too, so a TBookFiles that exists has been
  // through a complete generation.
  GenerateBook(description, Dir.Path(), Book, User);
}

}  // namespace testsupport
