/*
 * Supplies Tahoma as the face name a new TFont starts with.
 */
#include "platform/rtl/Graphics.h"

QString DefaultFontName() { return QStringLiteral("Tahoma"); }

TFont::TFont() : Name(DefaultFontName()) {}
