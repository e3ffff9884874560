#pragma once
#include <QString>

namespace hestal::ui {

struct UiContext;

struct ScreenshotRequest {
    QString route;
    QString language = QStringLiteral("fr");
    QString theme = QStringLiteral("dark");
    QString outFile;
    QString size = QStringLiteral("1280x800");
};

// Renders one route inside the window with the data at hand and writes it as PNG. Returns the
// process exit code: 0 when written, 2 for a bad request, 1 when the file cannot be written.
int renderScreenshot(UiContext &ctx, const ScreenshotRequest &request);

} // namespace hestal::ui
