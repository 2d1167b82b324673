/*
 * Hosts a movie window in a floating form, tiles the listed forms and opens film elements in new
 * ones. OpenMovieElement creates form and window, hands the window over through SetMovieWindow,
 * shows the form and only then starts play. The form remembers the window's former parent so that
 * a borrowed window can go back, while one still hosted at the end is deleted by the destructor.
 * The process-wide list changes only in the constructor and destructor, and the page settings
 * carry the stretch choice between forms.
 */
#include "media/FormVisorVideo.h"

#include "common/SqlUtils.h"
#include "media/MoviePlayer.h"
#include "page/BaseDatos.h"
#include "page/BookBlock.h"
#include "page/CtrlCommon.h"
#include "page/PageSettings.h"
#include "page/CtrlStyles.h"
#include "platform/ibx/IBSQL.h"

#include <algorithm>
#include <array>

namespace {

struct TFloatingForms {
  std::array<TFormVisorVideo*, kMaxFloatingVideoForms> Forms{};
  int Count = 0;
};

// The list is created on first use and lives until the process ends. Its first Count slots are
// filled without gaps, which the index check and the tiling rely on.
TFloatingForms& FloatingForms() {
  static TFloatingForms forms;
  return forms;
}

}  // namespace

int FloatingVideoFormCount() { return FloatingForms().Count; }

TFormVisorVideo* FloatingVideoForm(int index) {
  return index >= 0 && index < FloatingForms().Count ? FloatingForms().Forms[static_cast<size_t>(index)] : nullptr;
}

void TileVideoForms() {
  TFloatingForms& list = FloatingForms();
  const int n = list.Count;
  if (n == 0) return;
  if (n == 1) {
    list.Forms[0]->SetWindowState(TWindowState::wsMaximized);
    return;
  }
  const int width = Screen()->Width() / 2;
  // Rounds up, so an odd last form gets a row of its own with the right half left empty. Three
  // forms on a 1920 by 1080 screen are 960 by 540 each, at (0, 0), (960, 0) and (0, 540).
  const int rows = (n + 1) / 2;
  const int height = Screen()->Height() / rows;
  for (int i = 0; i < n; ++i) {
    TFormVisorVideo* form = list.Forms[static_cast<size_t>(i)];
    form->SetWindowState(TWindowState::wsNormal);
    form->SetBounds(i % 2 == 0 ? 0 : width, (i / 2) * height, width, height);
  }
}

TFormVisorVideo::TFormVisorVideo(TComponent* owner, int floating) : TFormVisorBase(owner) {
  SetName(QStringLiteral("FormVisorVideo"));
  SetBounds(Left(), Top(), 350, 240);
  Constraints.MinWidth = 350;
  Constraints.MinHeight = 240;
  SetColor(clNone);
  TFont font = Font();
  font.Name = QStringLiteral("Tahoma");
  font.Size = 8;  // 11 pixels
  SetFont(font);
  SetPosition(TPosition::poDesigned);
  OnActivate = [this](TCustomForm* sender) { FormActivate(sender); };
  OnClose = [this](TCustomForm* sender, TCloseAction& action) { FormClose(sender, action); };
  OnDeactivate = [this](TCustomForm* sender) { FormDeactivate(sender); };
  OnResize = [this](TWinControl* sender) { FormResize(sender); };
  FFloating = floating == 1;
  if (FFloating) {
    TFloatingForms& list = FloatingForms();
    // A form that finds the list full still counts as floating, but tiling never moves it and
    // FloatingVideoForm does not return it.
    if (list.Count < kMaxFloatingVideoForms) list.Forms[static_cast<size_t>(list.Count++)] = this;
    TileVideoForms();
  }
}

TFormVisorVideo::~TFormVisorVideo() {
  // Set first, together with clearing the events, so that an activation or size change during
  // teardown does not reach the movie window.
  FDestroying = true;
  OnActivate = nullptr;
  OnDeactivate = nullptr;
  OnResize = nullptr;
  // Only this form leaves the list (a seventh form is not in it); the others keep their places.
  TFloatingForms& list = FloatingForms();
  auto* end = list.Forms.begin() + list.Count;
  if (auto* it = std::find(list.Forms.begin(), end, this); it != end) {
    // Closes the gap by moving later entries down one place: A, B, C without A becomes B, C, and
    // the freed last slot is set to null.
    std::move(it + 1, end, it);
    list.Forms[static_cast<size_t>(--list.Count)] = nullptr;
  }
  // A window that was not given back goes with the form (unless it went first); an in-page player, which
  // its page element owns, goes back to its page instead.
  TMovieWindow* window = FMovieWindow;
  // The pointer is only compared with the form's children, not followed, because the window may
  // already have been destroyed. If it is no longer a child there is nothing to free.
  if (window == nullptr || std::find(Controls().begin(), Controls().end(), window) == Controls().end()) return;
  if (auto* player = dynamic_cast<TMoviePlayer*>(window)) {
    SetMovieWindow(nullptr);
    player->FormGone(this);
    return;
  }
  // Cleared before the delete, so that a resize set off by the deletion finds no window to touch.
  FMovieWindow = nullptr;
  delete window;
}

void TFormVisorVideo::SetMovieWindow(TMovieWindow* window) {
  if (window != nullptr) {
    window->SetVisible(false);
    // Must be read before SetParent, after which the parent would be this form and the way back
    // would be lost.
    FOldParent = window->Parent();
    window->SetParent(this);
    FMovieWindow = window;
    window->SetClientAligned(true);
    window->SetBounds(0, 0, ClientWidth(), ClientHeight());
    window->SetVisible(true);
    window->SetStretch(PageSettings().VideoStretch);
    // The form may have been maximised before it had a window, as happens when the constructor
    // tiles a single form, so the window is told the current state now.
    FormResize(this);
    return;
  }
  // A window that has meanwhile moved to another parent is left where it is; the form merely
  // forgets it.
  if (FMovieWindow != nullptr && FMovieWindow->Parent() == this) {
    FMovieWindow->SetClientAligned(false);
    FMovieWindow->SetParent(FOldParent);
  }
  FMovieWindow = nullptr;
  FOldParent = nullptr;
}

void TFormVisorVideo::PlayFiles(const QString& mainFile, const QString& secondFile) {
  if (FMovieWindow == nullptr) return;
  FMovieWindow->SetStretch(PageSettings().VideoStretch);
  FMovieWindow->SetFileName(mainFile);
  FMovieWindow->SetSecondFile(secondFile);
  FMovieWindow->Play();
}

void TFormVisorVideo::Resize() {
  if (FMovieWindow != nullptr && FMovieWindow->Parent() == this)
    FMovieWindow->SetBounds(0, 0, ClientWidth(), ClientHeight());
  TFormVisorBase::Resize();
}

void TFormVisorVideo::FormClose(TCustomForm*, TCloseAction& action) {
  // Saved while the window still exists; the next SetMovieWindow or PlayFiles reads the setting
  // back.
  if (FMovieWindow != nullptr) PageSettings().VideoStretch = FMovieWindow->Stretch();
  action = TCloseAction::caFree;
}

void TFormVisorVideo::FormResize(TWinControl*) {
  if (FMovieWindow != nullptr && HandleAllocated()) FMovieWindow->SetMaximised(IsZoomed(Handle()) != FALSE);
}

void TFormVisorVideo::FormActivate(TCustomForm*) {
  if (!FDestroying && FMovieWindow != nullptr) FMovieWindow->SetEnabled(true);
}

void TFormVisorVideo::FormDeactivate(TCustomForm*) {
  if (!FDestroying && FMovieWindow != nullptr) FMovieWindow->SetEnabled(false);
}

bool FindAttachedFile(int elementCode, int& code, QString& path) {
  TModuloDatos* dm = ModuloDatos();
  if (dm == nullptr) return false;
  // A statement of its own: the element queries of the page may be open on the shared ones.
  TIBSQL sql;
  sql.SetDatabase(&dm->IBDatabase1);
  // Declared after the statement, so it is destroyed first and closes the query on each way out,
  // exceptions included.
  TSqlCloseGuard close(sql);
  SqlOpenByInt(sql,
               QStringLiteral("SELECT E.codigo, ruta FROM elemento E, archivo A WHERE E.codigo= A.archivo and "
                              "A.elemento= :elemento"),
               QStringLiteral("elemento"), elementCode);
  // With no row, code and path keep the values the caller gave them.
  if (sql.Eof()) return false;
  code = SqlGetInt(sql, QStringLiteral("codigo"));
  path = SqlGetString(sql, QStringLiteral("ruta"));
  return true;
}

void OpenMovieElement(TComponent* owner, int elementCode, const QString& title, bool openFlag, const QString& path) {
  // Films play from the data folder.
  const QString file = GetNumberedDataFilePath(path, 0);
  int secondCode = 0;
  QString secondPath;
  const QString second = FindAttachedFile(elementCode, secondCode, secondPath) ? GetNumberedDataFilePath(secondPath, 0)
                                                                              : QString();
  auto* form = new TFormVisorVideo(owner, 1);   // freed when it closes, or with the owner
  auto* window = new TMovieWindow(owner);       // goes with the form that hosts it
  window->SetOpenFlag(openFlag);
  window->SetTitle(title);
  window->SetStyle(StyleList != nullptr ? StyleList->VideoPlayer.get() : nullptr);
  window->SetDecodeMode(PageSettings().DecodeFiles);
  window->SetPlayerOpen(PageSettings().PlayerOpen);
  window->SetPlayerTile(PageSettings().PlayerTile);
  // The window is fully configured before it is hosted. Hosting comes before Show, so the form
  // appears with its film window in place, and before PlayFiles, which does nothing without a
  // hosted window.
  form->SetMovieWindow(window);
  form->Show();
  form->BringToFront();
  form->PlayFiles(file, second);
}
