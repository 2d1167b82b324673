// The book object the book window is built on: it owns one connection over each of the data module's
// databases, so that code written against TConnection reaches the data module's databases and transactions.
#pragma once

#include "common/ListObject.h"
#include "page/BaseDatos.h"

#include <memory>

class TBookProject : public TBaseObject {
 public:
  // Both connections null.
  TBookProject();
  // Frees the book connection, then the user connection; the databases stay with the data module.
  ~TBookProject() override;

  QString GetClassName() const override;

  TConnectionEx* BookConnection() const { return FBookConnection.get(); }
  TConnectionEx* UserConnection() const { return FUserConnection.get(); }
  // Take ownership of the connection; the current one is freed unless it is the same.
  void SetBookConnection(TConnectionEx* connection);
  void SetUserConnection(TConnectionEx* connection);

 private:
  std::unique_ptr<TConnectionEx> FBookConnection;
  std::unique_ptr<TConnectionEx> FUserConnection;
};

// The project the main form hands to the book window once the data module is connected: a connection over
// the book database and one over the user database (also in read-only mode, when it stays unconnected).
std::unique_ptr<TBookProject> CreateBookProject(TModuloDatos& module);
