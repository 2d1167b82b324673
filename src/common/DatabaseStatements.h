// Statements of the two databases that must not be written any other way.
//
// The dictionary pre-selection binds the first letter of the looked-up word as a parameter (a quote in the
// word cannot break the statement, and "%" or "_" cannot widen it: STARTING WITH takes its text
// literally). Statements that read, move, rename or delete one reading point or note by its code also test
// the reader, so that readers sharing one user database cannot reach each other's items. Parameters are
// integers unless marked.
#pragma once

// Book database. minuscula, mayuscula: text, the first letter of the word in lower and in upper case.
inline constexpr char16_t SqlDictionaryByInitial[] =
    u"SELECT codigo, palabra FROM diccionario WHERE palabra STARTING WITH :minuscula or palabra STARTING WITH "
    u":mayuscula";

// User database, reading points.
inline constexpr char16_t SqlMoveReadingPoint[] =
    u"UPDATE punto_lectura SET coorx= :coorx, coory= :coory WHERE codigo= :codigo and usuario= :usuario";
inline constexpr char16_t SqlRenameReadingPoint[] =  // nombre: text
    u"UPDATE punto_lectura SET nombre= :nombre WHERE codigo= :codigo and usuario= :usuario";
inline constexpr char16_t SqlDeleteReadingPoint[] =
    u"DELETE FROM punto_lectura WHERE codigo= :codigo and usuario= :usuario";
inline constexpr char16_t SqlReadingPointPosition[] =
    u"SELECT bloque, coorx, coory FROM punto_lectura WHERE codigo= :codigo and usuario= :usuario";

// User database, notes.
inline constexpr char16_t SqlMovePostit[] =
    u"UPDATE postit SET coorx= :coorx, coory= :coory WHERE codigo= :codigo and usuario= :usuario";
inline constexpr char16_t SqlPostitText[] =
    u"SELECT titulo, texto FROM postit WHERE codigo= :codigo and usuario= :usuario";
inline constexpr char16_t SqlEditPostit[] =  // titulo, texto: text
    u"UPDATE postit SET titulo= :titulo, texto= :texto WHERE codigo= :codigo and usuario= :usuario";
inline constexpr char16_t SqlPostitPosition[] =
    u"SELECT bloque, coorx, coory FROM postit WHERE codigo= :codigo and usuario= :usuario";
inline constexpr char16_t SqlDeletePostit[] = u"DELETE FROM postit WHERE codigo= :codigo and usuario= :usuario";
