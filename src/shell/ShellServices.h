// What the shell answers the page views (TPageViewServices): the magnifier window and the page view that a
// content window hosts. The windows of later issues (the reader's dialogs and note viewers, the tool tips)
// add their answers here. The program installs one process-wide object at start-up.
#pragma once

#include "page/ViewServices.h"

class TShellPageViewServices : public TPageViewServices {
 public:
  TLstContent* HostedView(TCtrlOwnerWindow* owner) override;
  std::unique_ptr<TMagnifier> CreateMagnifier() override;
};

// Installs the shell's services as the page views' (idempotent); returns them.
TShellPageViewServices* InstallShellPageViewServices();
