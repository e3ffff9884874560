// Which widget each route of the table shows. Screens that are not built yet show the shell
// frame with their top bar.
#include "settings/SettingsScreen.h"
#include "setup/SetupScreen.h"
#include "shell/PlaceholderScreen.h"
#include "shell/Router.h"
#include "shell/ShellFrame.h"
#include "shell/UiContext.h"
#include "sync/SyncScreen.h"

namespace hestal::ui {

QWidget *createScreen(UiContext &ctx, const Route &route, const RouteInfo &info, QWidget *parent)
{
    Q_UNUSED(route);
    const QString path = QString::fromLatin1(info.path);
    if (path == QLatin1String("/setup"))
        return new SetupScreen(ctx, parent);
    if (path == QLatin1String("/sync"))
        return new SyncScreen(ctx, parent);
    if (path == QLatin1String("/settings"))
        return new SettingsScreen(ctx, parent);
    return new PlaceholderScreen(ctx, info, parent);
}

} // namespace hestal::ui
