// The viewer factory: the control that shows a file by its extension, loading a file or address into it,
// and moving a viewer into another window.
//
// ".pdf" (any letter case) gets the PDF view; ".co", ".wrl" and ".wrz" (3D scenes, for which no
// embeddable viewer exists here) a placeholder; anything else the web browser. Office documents (".xls",
// ".xlsx", ".ppt", ".pptx", ".pps", ".ppsx", exactly as written) are shown in a frame page, as far as the
// web engine can show them. User-interface thread only; the owner owns the control.
#pragma once

#include "platform/activex/OleControlEx.h"

#include <memory>

// The text a placeholder shows for a 3D scene.
inline constexpr char16_t kNo3DViewerText[] = u"Este sistema no puede mostrar escenas en 3D";

std::unique_ptr<TOleControlEx> CreateFileViewer(TComponent* owner, const QString& path);
// Nothing for a null control or an empty path.
void LoadFileInViewer(TOleControlEx* control, const QString& path);
// The page made for an Office document at the address.
QString OfficeFramePage(const QString& address);
// Moves the viewer into the parent (or out of any with null).
void SetViewerParent(TWinControl* control, TWinControl* parent);
