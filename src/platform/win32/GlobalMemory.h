// Memory blocks handed from one part of the program to another by handle, as dialogs return their results
// (the print dialog's device mode and device names): a block is allocated with its size, locked to reach its
// bytes and freed by whoever received it. Blocks are zero-filled and suitably aligned for any record.
#pragma once

#include "platform/win32/Messages.h"
#include "platform/win32/WinTypes.h"

#include <cstddef>

struct HGLOBAL__;
using HGLOBAL = HGLOBAL__*;

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

// A new block of that many bytes; null for 0 bytes or when memory runs out.
HGLOBAL GlobalAlloc(UINT flags, size_t bytes);
// The block's first byte (null for a null handle); every lock wants its unlock.
void* GlobalLock(HGLOBAL block);
// False once the block is no longer locked.
BOOL GlobalUnlock(HGLOBAL block);
size_t GlobalSize(HGLOBAL block);
// Frees the block; null on success, the handle when it could not be freed. A null handle is ignored.
HGLOBAL GlobalFree(HGLOBAL block);
