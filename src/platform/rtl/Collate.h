// Locale-aware text comparison of the class library.
//
// The Ansi* functions compare by the user's locale (collation of the system locale; the C or POSIX locale
// falls back to the neutral collation), so accented letters sort beside their base letters; the *Text forms
// ignore letter case, the *Str forms do not. CompareText/CompareStr compare code units, folding only the
// ASCII letters in CompareText. Results are negative, zero or positive.
#pragma once

#include <QString>

int AnsiCompareText(const QString& a, const QString& b);
int AnsiCompareStr(const QString& a, const QString& b);
bool AnsiSameText(const QString& a, const QString& b);
bool AnsiSameStr(const QString& a, const QString& b);
int CompareText(const QString& a, const QString& b);
int CompareStr(const QString& a, const QString& b);
bool SameText(const QString& a, const QString& b);

// Chooses the collation locale by name ("es_ES", "en_US"); an empty name returns to the system locale.
// Tests use it to pin the collation.
void SetCollationLocale(const QString& name);
