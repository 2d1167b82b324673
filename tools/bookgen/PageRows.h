// The page part of a book description: pages with their bands, blocks with their placed elements, elements
// with their contents, and frames, written the way an author thinks of them and expanded into the rows of
// the book database's tables (pagina, bloque, bloque_elemento, elemento, marco).
//
// The member "pages" of a description holds up to six arrays:
//   "elements": rows of elemento (codigo, tipo_elem, nombre, descripcion, ruta, opciones, categoria,
//               contenido);
//   "frames":   rows of marco (codigo, contenido);
//   "blocks":   rows of bloque (codigo, nombre, descripcion, tipo, opciones), each with "elementos": its
//               placements, rows of bloque_elemento without "bloque" (codigo, elemento, orden, coorx,
//               coory, ancho, altura, flags, llamapag, llamaele, marco);
//   "pages":    rows of pagina (codigo, seccion, bloque, orden, alias, opciones, cab_pagina, cab_coorx,
//               cab_coory, cab_flags, pie_pagina, pie_coorx, pie_coory, pie_flags, propiedades);
//   "questions": rows of pregunta (codigo, nombre), each with "elementos" when it has content. The schema
//               links no element to a question: by convention a question's content is the block whose
//               code is the question's code, so "elementos" makes that block (named as the question) with
//               these placements. A question without them has no block and shows as an empty page;
//   "exams":    rows of examen (codigo, nombre), each with "preguntas": the question codes in the exam's
//               order, which become rows of pregunta_examen with orden 1, 2, 3, ...
// Integer columns left out are 0 and texts empty; blobs left out are null. A blob may be any value form of
// the generator, or a stored object written as {"class": "TName", "name": "optional", "properties":
// {"Key": "value", ...}}: one block of project text with those lines, in a compressed text container. The
// lines keep the order of the description: ReadDescription (BookGen.h) keeps the written order of the keys,
// and "properties" may also be written as an array of ["Key", "value"] pairs. Line breaks in a value are
// escaped as the project text stores them.
#pragma once

#include <QJsonObject>

// Adds the rows that the "pages" member describes to the table arrays of the book (the "book" member).
// Raises Exception, naming the entry at fault, for a malformed description.
void ExpandPageRows(const QJsonObject& pages, QJsonObject& bookTables);
