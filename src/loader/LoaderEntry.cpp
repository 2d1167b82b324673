/*
 * Runs the loader from start to finish: the path is set before the settings load, because their
 * file name comes from it, and the settings load before the checks read them.
 */
#include "loader/LoaderEntry.h"

#include "loader/FormMain.h"
#include "loader/LoaderSettings.h"
#include "loader/MachineChecks.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"

#include <exception>
#include <memory>

int RunLoader(const QString& programPath) {
  TApplication* app = Application();
  try {
    SetLoaderPath(programPath);
    LoadLoaderSettings();
    // A stop by the checks also gives exit code 0.
    if (RunStartupChecks()) return 0;
    app->MainFormOnTaskBar = true;
    app->SetTitle(LoaderSettings().Title);
    auto form = std::make_unique<TFormMain>(nullptr);
    app->SetMainForm(form.get());
    app->RunMainForm();
  } catch (const std::exception& e) {
    app->ShowException(e);
  } catch (...) {
    app->ShowException(Exception(QString()));
  }
  return 0;
}
