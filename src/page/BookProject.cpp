/*
 * Wraps the data module's two databases in connections that the project then owns.
 */
#include "page/BookProject.h"

TBookProject::TBookProject() = default;

TBookProject::~TBookProject() {
  // Members are destroyed in reverse order of declaration, so without these resets the user
  // connection would go first.
  FBookConnection.reset();
  FUserConnection.reset();
}

QString TBookProject::GetClassName() const { return QStringLiteral("TBookProject"); }

void TBookProject::SetBookConnection(TConnectionEx* connection) {
  // Resetting a unique_ptr to the pointer it already holds would delete the object in use.
  if (connection != FBookConnection.get()) FBookConnection.reset(connection);
}

void TBookProject::SetUserConnection(TConnectionEx* connection) {
  if (connection != FUserConnection.get()) FUserConnection.reset(connection);
}

std::unique_ptr<TBookProject> CreateBookProject(TModuloDatos& module) {
  auto project = std::make_unique<TBookProject>();
  project->SetBookConnection(new TConnectionEx(&module.IBDatabase1));
  project->SetUserConnection(new TConnectionEx(&module.IBDatabase2));
  return project;
}
