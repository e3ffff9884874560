// Which widget each route of the table shows inside the shell. Screens that are not built yet
// show the shell frame with their top bar.
#include "shell/PlaceholderScreen.h"
#include "shell/Router.h"
#include "shell/ShellFrame.h"
#include "shell/UiContext.h"

namespace hestal::ui {

QWidget *createScreen(UiContext &ctx, const Route &route, const RouteInfo &info, QWidget *parent)
{
    Q_UNUSED(route);
    return new PlaceholderScreen(ctx, info, parent);
}

} // namespace hestal::ui
