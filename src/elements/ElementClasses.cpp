/*
 * Fills the class-name factory with a maker function for each book element class, from pictures
 * and texts to exercises, and then lets RegisterTableClasses add the parts of a table. A lookup by
 * name leads to an instance of Make, which builds an element in its default state and hands it
 * over through the common base class. No element is made here; the calls only fill the registry,
 * so they have to run before the first element is asked for by name.
 */
#include "elements/CtrlDBFlash.h"
#include "elements/CtrlDBQuestFlash.h"
#include "elements/CtrlDBWebFile.h"
#include "elements/ElementClasses.h"

#include "common/CtrlFactory.h"
#include "elements/CtrlDBAudio.h"
#include "elements/CtrlDBBlock.h"
#include "elements/CtrlDBButton.h"
#include "elements/CtrlDBCheckBox.h"
#include "elements/CtrlDBEdit.h"
#include "elements/CtrlDBEquation.h"
#include "elements/CtrlDBFunc3D.h"
#include "elements/CtrlDBGeoPlane.h"
#include "elements/CtrlDBImage.h"
#include "elements/CtrlDBLink.h"
#include "elements/CtrlDBMovie.h"
#include "elements/CtrlDBPanel.h"
#include "elements/CtrlDBPuzzle.h"
#include "elements/CtrlDBShape.h"
#include "elements/CtrlDBTestObj.h"
#include "elements/CtrlDBText.h"
#include "elements/CtrlDBWordSearch.h"
#include "page/CtrlTable.h"

#include <memory>

namespace {

// A constructor has no address to hand over, so this template gives each class a function of its
// own with one common signature. The returned pointer converts from T to TBaseObject, so T has to
// derive publicly from TBaseObject and have a default constructor; otherwise its registration line
// does not compile.
template <class T>
std::unique_ptr<TBaseObject> Make() {
  return std::make_unique<T>();
}

}  // namespace

// A new element class needs its header above and a line here. The name and the template argument
// are written separately, so the compiler does not notice when they differ: a wrong pair would
// hand out one class under the name of another.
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
  RegisterControlClass(QStringLiteral("TCtrlDBFunc3D"), &Make<TCtrlDBFunc3D>);
  // Films and sounds.
  RegisterControlClass(QStringLiteral("TCtrlDBMovie"), &Make<TCtrlDBMovie>);
  RegisterControlClass(QStringLiteral("TCtrlDBAudio"), &Make<TCtrlDBAudio>);
  // Exercises.
  RegisterControlClass(QStringLiteral("TCtrlDBEdit"), &Make<TCtrlDBEdit>);
  RegisterControlClass(QStringLiteral("TCtrlDBCheckBox"), &Make<TCtrlDBCheckBox>);
  RegisterControlClass(QStringLiteral("TCtrlDBComboBox"), &Make<TCtrlDBComboBox>);
  RegisterControlClass(QStringLiteral("TCtrlDBBlockA"), &Make<TCtrlDBBlockA>);
  RegisterControlClass(QStringLiteral("TCtrlDBBlockB"), &Make<TCtrlDBBlockB>);
  RegisterControlClass(QStringLiteral("TCtrlDBQuestion"), &Make<TCtrlDBQuestion>);
  RegisterControlClass(QStringLiteral("TCtrlDBWordSearch"), &Make<TCtrlDBWordSearch>);
  RegisterControlClass(QStringLiteral("TCtrlDBPuzzleA"), &Make<TCtrlDBPuzzleA>);
  RegisterControlClass(QStringLiteral("TCtrlDBPuzzleB"), &Make<TCtrlDBPuzzleB>);
  RegisterControlClass(QStringLiteral("TCtrlDBMemo"), &Make<TCtrlDBMemo>);
  RegisterControlClass(QStringLiteral("TCtrlDBGeoPlane"), &Make<TCtrlDBGeoPlane>);
  RegisterControlClass(QStringLiteral("TCtrlDBWebFile"), &Make<TCtrlDBWebFile>);
  RegisterControlClass(QStringLiteral("TCtrlDBFlash"), &Make<TCtrlDBFlash>);
  RegisterControlClass(QStringLiteral("TCtrlDBQuestFlash"), &Make<TCtrlDBQuestFlash>);
  // The table element reads its rows and cells by class name.
  RegisterTableClasses();
}
