#include "elements/ElementClasses.h"

#include "common/CtrlFactory.h"
#include "elements/CtrlDBButton.h"
#include "elements/CtrlDBEquation.h"
#include "elements/CtrlDBImage.h"
#include "elements/CtrlDBLink.h"
#include "elements/CtrlDBPanel.h"
#include "elements/CtrlDBShape.h"
#include "elements/CtrlDBText.h"
#include "page/CtrlTable.h"

#include <memory>

namespace {

template <class T>
std::unique_ptr<TBaseObject> Make() {
  return std::make_unique<T>();
}

}  // namespace

void RegisterElementClasses() {
  RegisterControlClass(QStringLiteral("TCtrlDBImage"), &Make<TCtrlDBImage>);
  RegisterControlClass(QStringLiteral("TCtrlDBMetafile"), &Make<TCtrlDBMetafile>);
  RegisterControlClass(QStringLiteral("TCtrlDBLink"), &Make<TCtrlDBLink>);
  RegisterControlClass(QStringLiteral("TCtrlDBPanel"), &Make<TCtrlDBPanel>);
  RegisterControlClass(QStringLiteral("TCtrlDBShape"), &Make<TCtrlDBShape>);
  RegisterControlClass(QStringLiteral("TCtrlDBButton"), &Make<TCtrlDBButton>);
  RegisterControlClass(QStringLiteral("TCtrlDBLabel"), &Make<TCtrlDBLabel>);
  RegisterControlClass(QStringLiteral("TCtrlDBText"), &Make<TCtrlDBText>);
  RegisterControlClass(QStringLiteral("TCtrlDBTooltip"), &Make<TCtrlDBTooltip>);
  RegisterControlClass(QStringLiteral("TCtrlDBReference"), &Make<TCtrlDBReference>);
  RegisterControlClass(QStringLiteral("TCtrlDBTable"), &Make<TCtrlDBTable>);
  RegisterControlClass(QStringLiteral("TCtrlDBEquation"), &Make<TCtrlDBEquation>);
  // The table element reads its rows and cells by class name.
  RegisterTableClasses();
}
