#include "elements/ElementClasses.h"

#include "common/CtrlFactory.h"
#include "elements/CtrlDBEquation.h"
#include "elements/CtrlDBFunc3D.h"
#include "elements/CtrlDBLink.h"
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
  RegisterControlClass(QStringLiteral("TCtrlDBLink"), &Make<TCtrlDBLink>);
  RegisterControlClass(QStringLiteral("TCtrlDBLabel"), &Make<TCtrlDBLabel>);
  RegisterControlClass(QStringLiteral("TCtrlDBText"), &Make<TCtrlDBText>);
  RegisterControlClass(QStringLiteral("TCtrlDBTooltip"), &Make<TCtrlDBTooltip>);
  RegisterControlClass(QStringLiteral("TCtrlDBReference"), &Make<TCtrlDBReference>);
  RegisterControlClass(QStringLiteral("TCtrlDBTable"), &Make<TCtrlDBTable>);
  RegisterControlClass(QStringLiteral("TCtrlDBEquation"), &Make<TCtrlDBEquation>);
  RegisterControlClass(QStringLiteral("TCtrlDBFunc3D"), &Make<TCtrlDBFunc3D>);
  // The table element reads its rows and cells by class name.
  RegisterTableClasses();
}
