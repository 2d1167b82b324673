// TLstPagina: the book window's page view, with everything tied to the reader.
//
// It shows the reader's reading points and notes for the page in its overlay, lets the reader place new
// ones with a tool mode, records a visit once a page has been on screen for 25 seconds, finds the page the
// reader last visited before the view was made, resolves page and element aliases, and puts saved exercise
// answers back into the page. The unit also holds the operations on single reader items that the content
// window, the note viewer and the items call.
//
// User-database work runs on the data module's SqlQuery2, book-database look-ups on SqlQuery1; every
// INSERT, UPDATE and DELETE is committed at once. In read-only mode (the data module's BookOnly, or no data
// module) nothing is loaded from, written to or deleted from the user database, and nothing can be placed.
#pragma once

#include "page/LstContent.h"

#include <QDateTime>
#include <QString>

class TCtrlToolPoint;
class TCtrlToolPostit;

class TLstPagina : public TLstContent {
 public:
  explicit TLstPagina(TComponent* owner);

  void TimerTick(UINT_PTR id) override;
  void LoadUserItems(int pageCode) override;
  int FindPageByAlias(const QString& alias) override;
  int FindElementByAlias(const QString& alias) override;
  void RestoreAnswers(const QString& text) override;
  int GetLastVisitedPage() override;

  const QDateTime& StartTime() const { return FStartTime; }
  // The cached answer of GetLastVisitedPage; 0 before the first look-up.
  int PreviousPage() const { return FPreviousPage; }

  // The view's own mouse operations stay reachable beside the tool-mode handlers below.
  using TLstContent::MouseDown;
  using TLstContent::MouseMove;
  using TLstContent::MouseUp;

  // The visited record of the page shown (what the visited timer runs).
  void RecordVisit();

 protected:
  void MouseDown(TMouseButton button, int shift, int x, int y) override;
  void MouseUp(TMouseButton button, int shift, int x, int y) override;
  void MouseMove(int shift, int x, int y) override;

 private:
  QDateTime FStartTime;
  int32_t FPreviousPage = 0;
};

// True when the user database may not be used: read-only mode, or no data module.
bool UserDataReadOnly();

// Item operations. Each does nothing in read-only mode. Database errors pass through.
// Asks for a note (title preset to the page's name) and stores it centred on the page point; null when
// cancelled or when no code could be had.
std::unique_ptr<TCtrlToolPostit> CreatePostit(TCtrlOwnerWindow* owner, int userId, TPagina* page, int x, int y);
std::unique_ptr<TCtrlToolPoint> CreateReadingPoint(TCtrlOwnerWindow* owner, int userId, TPagina* page, int x,
                                                   int y);
// Keeps the name under which the user database knows a page; an empty name is looked up in the book and
// never overwrites a stored one.
void StorePageName(int pageCode, const QString& name);
// The operations below reach an item by its code and the reader's code together: readers who share one
// user database cannot read, change or delete each other's items. An item of another reader is treated
// as missing.
void DeleteReadingPoint(int userId, int code);
void DeletePostit(int userId, int code);
// The rename-or-delete dialog of a reading point; name is the item's hint and takes the new name on OK.
void EditReadingPoint(TCtrlOwnerWindow* owner, int userId, int code, QString& name);
void EditPostit(TCtrlOwnerWindow* owner, int userId, int code);
// The note's page and position; 0, 0, 0 for a missing note; outputs untouched in read-only mode.
void GetPostitPosition(int userId, int code, int& pageCode, int& x, int& y);
