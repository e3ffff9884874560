// Which widget each route of the table shows. Screens that are not built yet show the shell
// frame with their top bar.
#include "ui/settings/SettingsScreen.h"
#include "ui/setup/SetupScreen.h"
#include "ui/shell/PlaceholderScreen.h"
#include "ui/shell/Router.h"
#include "ui/shell/ShellFrame.h"
#include "ui/shell/UiContext.h"
#include "ui/sync/SyncScreen.h"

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
