#include "shell/ShellServices.h"

#include "shell/WndContent.h"
#include "shell/WndCtrlZoom.h"

TLstContent* TShellPageViewServices::HostedView(TCtrlOwnerWindow* owner) {
  auto* content = dynamic_cast<TWndContent*>(owner);
  return content != nullptr ? content->HostedView() : nullptr;
}

std::unique_ptr<TMagnifier> TShellPageViewServices::CreateMagnifier() { return std::make_unique<TMagnifierWindow>(); }

TShellPageViewServices* InstallShellPageViewServices() {
  static TShellPageViewServices services;
  SetPageViewServices(&services);
  return &services;
}
