#pragma once
#include "core/host/Startup.h"
#include "core/state/AppPaths.h"

#include <QString>

namespace hestal::ui {

// Exit status of a window that could not start.
inline constexpr int kStartupFailureExitCode = 1;

// Tells why the window cannot start: the failure line and its cause on the standard error, then
// a message box in the language stored in the data folder (French when none can be read) saying
// what happened and what to do, with the cause as its detail (no box on a platform without a
// screen). Returns kStartupFailureExitCode.
int reportStartupFailure(StartupProblem problem, const QString &cause, const AppPaths &paths);

} // namespace hestal::ui
