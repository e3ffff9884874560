/*
 * Renders one route to a PNG for command-line use. It checks the request, sets theme and language
 * in AppState, pushes pop-up cards out of reach, builds a window and opens the route. It then lets
 * events run for a fixed time before grabbing and saving the window.
 */
#include "ui/shell/Screenshot.h"

#include "core/state/AppState.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/ShellFrame.h"
#include "ui/shell/UiContext.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QRegularExpression>
#include <cstdio>

namespace hestal::ui {

namespace {
void settle(int ms)
{
    // Not a sleep: events are processed in slices of up to 20 ms until the time runs out, so
    // timers, layouts and painting can run.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}
} // namespace

int renderScreenshot(UiContext &ctx, const ScreenshotRequest &request)
{
    static const QStringList languages = {QStringLiteral("fr"), QStringLiteral("en"), QStringLiteral("ar")};
    static const QStringList themes = {QStringLiteral("dark"), QStringLiteral("light")};
    // Only digits around a lower-case "x" pass. "1280x800" gives 1280 by 800, while "1280X800" or
    // " 1280x800" print the usage message.
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("^(\\d+)x(\\d+)$")).match(request.size);
    if (request.outFile.isEmpty() || !languages.contains(request.language) ||
        !themes.contains(request.theme) || !size.hasMatch()) {
        std::fprintf(stderr,
                     "usage: hestal --screenshot ROUTE --lang fr|en|ar --theme dark|light --out FILE.png "
                     "[--size WxH] [--data-dir DIR]\n");
        return 2;
    }
    // Theme and language are set before the window exists, so the constructor's applyAppearance
    // already uses them.
    ctx.state.setTheme(request.theme);
    ctx.state.setLanguage(request.language);
    // No pop-up card crosses a screenshot.
    ctx.timings.popupFirstCheckMs = 24 * 3600 * 1000;

    MainWindow window(ctx);
    window.resize(size.captured(1).toInt(), size.captured(2).toInt());
    // Called directly because the start screen, which otherwise does it, is not part of most
    // routes.
    window.markRestored();
    window.show();
    window.open(request.route.isEmpty() ? QStringLiteral("/") : request.route);
    // "/" waits longer because the start screen runs before it hands over to the next route.
    settle(request.route == QLatin1String("/") ? 700 : 250);
    const QPixmap shot = window.grab();
    if (!shot.save(request.outFile, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(request.outFile));
        return 1;
    }
    return 0;
}

} // namespace hestal::ui
