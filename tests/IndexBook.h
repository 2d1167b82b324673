// The book of the index tests: three books with numbered, nested and styled sections and their pages, media
// elements of three types in categories, a dictionary, and exams with questions. The page and shell tests
// build it once per suite with the book generator and connect the data module to it.
//
// Expected contents order (book 1, "Ciencias"): A. Bloque B (pages A.1. Página B1, A.2. Página B2),
// B. Bloque A (page B.1. Página A1; its page with a missing block is absent), 10. Bloque C, Sin número
// (sub-section 1. Sub), 3. Tres (pages 3.1., 3.2.; sub-sections 1. Tres uno with page 1.1., 3.2. Tres dos
// with page 3.2.1.). Book 2 "Lengua": 1. Gramática (page 1.1.). Book 3 "Extra": nothing.
#pragma once

inline const char* IndexBookJson() {
  return R"json({
  "book": {
    "libro": [
      {"codigo": 1, "nombre": "Ciencias", "orden": 1},
      {"codigo": 2, "nombre": "Lengua", "orden": 2, "pagina_inicio": 201},
      {"codigo": 3, "nombre": "Extra", "orden": 3, "pagina_inicio": 301}
    ],
    "seccion": [
      {"codigo": 10, "libro": 1, "seccion": 0, "nombre": "Bloque A", "orden": 2, "numerar": 1, "estilo": 5},
      {"codigo": 11, "libro": 1, "seccion": 0, "nombre": "Bloque B", "orden": 1, "numerar": 3},
      {"codigo": 12, "libro": 1, "seccion": 0, "nombre": "Bloque C", "orden": 3, "numerar": 655618},
      {"codigo": 13, "libro": 1, "seccion": 0, "nombre": "Sin número", "orden": 4, "numerar": 0},
      {"codigo": 131, "libro": 1, "seccion": 13, "nombre": "Sub", "orden": 1, "numerar": 2},
      {"codigo": 14, "libro": 1, "seccion": 0, "nombre": "Tres", "orden": 5, "numerar": 196866, "estilo": 7},
      {"codigo": 141, "libro": 1, "seccion": 14, "nombre": "Tres uno", "orden": 1, "numerar": 514},
      {"codigo": 142, "libro": 1, "seccion": 14, "nombre": "Tres dos", "orden": 2, "numerar": 2, "estilo": 8},
      {"codigo": 20, "libro": 2, "seccion": 0, "nombre": "Gramática", "orden": 1, "numerar": 2}
    ],
    "pagina": [
      {"codigo": 100, "seccion": 11, "bloque": 1000, "orden": 2},
      {"codigo": 101, "seccion": 11, "bloque": 1001, "orden": 1},
      {"codigo": 102, "seccion": 10, "bloque": 1002, "orden": 1},
      {"codigo": 199, "seccion": 10, "bloque": 9999, "orden": 2},
      {"codigo": 140, "seccion": 14, "bloque": 1040, "orden": 1},
      {"codigo": 143, "seccion": 14, "bloque": 1043, "orden": 2},
      {"codigo": 1411, "seccion": 141, "bloque": 1411, "orden": 1},
      {"codigo": 1421, "seccion": 142, "bloque": 1421, "orden": 1},
      {"codigo": 201, "seccion": 20, "bloque": 2001, "orden": 1}
    ],
    "bloque": [
      {"codigo": 1000, "nombre": "Página B2"},
      {"codigo": 1001, "nombre": "Página B1"},
      {"codigo": 1002, "nombre": "Página A1"},
      {"codigo": 1040, "nombre": "Tres primera"},
      {"codigo": 1043, "nombre": "Tres segunda"},
      {"codigo": 1411, "nombre": "Tres uno página"},
      {"codigo": 1421, "nombre": "Tres dos página"},
      {"codigo": 2001, "nombre": "Sustantivos"}
    ],
    "elemento": [
      {"codigo": 501, "tipo_elem": 2, "nombre": "Zeta", "ruta": "z.mp4", "opciones": 1, "categoria": 1},
      {"codigo": 502, "tipo_elem": 2, "nombre": "alfa", "ruta": "a.mp4", "opciones": 33554433, "categoria": 1},
      {"codigo": 503, "tipo_elem": 2, "nombre": "Beta", "ruta": "b.mp4", "opciones": 9, "categoria": 1},
      {"codigo": 504, "tipo_elem": 2, "nombre": "Sin ruta", "ruta": "", "opciones": 1, "categoria": 1},
      {"codigo": 505, "tipo_elem": 2, "nombre": "Oculto", "ruta": "o.mp4", "opciones": 2, "categoria": 1},
      {"codigo": 506, "tipo_elem": 2, "nombre": "Suelto", "ruta": "s.mp4", "opciones": 1, "categoria": 0},
      {"codigo": 507, "tipo_elem": 2, "nombre": "Gato", "ruta": "g.mp4", "opciones": 1, "categoria": 2},
      {"codigo": 601, "tipo_elem": 6, "nombre": "Web", "ruta": "w.html", "opciones": 1, "categoria": 9}
    ],
    "categoria": [{"codigo": 1, "nombre": "Vídeos de agua"}, {"codigo": 2, "nombre": "animales"}],
    "diccionario": [
      {"codigo": 1, "palabra": "barco"},
      {"codigo": 2, "palabra": "Avión"},
      {"codigo": 3, "palabra": "árbol"},
      {"codigo": 4, "palabra": "Árbol de casas"},
      {"codigo": 5, "palabra": "casa"},
      {"codigo": 6, "palabra": "CASERÍO del árbol"}
    ],
    "examen": [{"codigo": 1, "nombre": "Examen uno"}, {"codigo": 2, "nombre": "Examen vacío"}],
    "pregunta": [{"codigo": 31, "nombre": "Pregunta A"}, {"codigo": 32, "nombre": "Pregunta B"}],
    "pregunta_examen": [{"examen": 1, "pregunta": 32, "orden": 2}, {"examen": 1, "pregunta": 31, "orden": 1}]
  }
})json";
}
