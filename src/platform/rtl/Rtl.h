// The class-library core the system is written on: streams, string lists, exceptions, text comparison,
// number conversion, the ANSI code page of old texts, and the small value types (colours, rectangles).
//
// It stands in for the run-time library the design was written against, keeping its names and its
// behaviour where the system relies on it: exceptions are raised on failure and carry a message, stream
// positions and sizes are 64-bit, texts are QString (UTF-16). Nothing here draws or touches windows.
#pragma once

#include "platform/rtl/System.h"
#include "platform/rtl/Types.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Collate.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Graphics.h"
#include "platform/rtl/ZLib.h"
