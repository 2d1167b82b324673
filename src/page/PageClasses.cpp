/*
 * Enters each page control's class name with a function that makes it, so that the factory can
 * build controls by name; the table classes are entered by their own call.
 */
#include "page/PageClasses.h"

#include "common/CtrlFactory.h"
#include "page/CtrlButton.h"
#include "page/CtrlImage.h"
#include "page/CtrlLabel.h"
#include "page/CtrlPanel.h"
#include "page/CtrlTable.h"
#include "page/CtrlText.h"

#include <memory>

namespace {

// Returns the base type, giving every maker one signature.
template <class T>
std::unique_ptr<TBaseObject> Make() {
  return std::make_unique<T>();
}

}  // namespace

void RegisterPageClasses() {
  RegisterControlClass(QStringLiteral("TCtrlPanel"), &Make<TCtrlPanel>);
  RegisterControlClass(QStringLiteral("TCtrlText"), &Make<TCtrlText>);
  RegisterTableClasses();
  RegisterControlClass(QStringLiteral("TCtrlButton"), &Make<TCtrlButton>);
  RegisterControlClass(QStringLiteral("TCtrlLabel"), &Make<TCtrlLabel>);
  RegisterControlClass(QStringLiteral("TCtrlImage"), &Make<TCtrlImage>);
}
