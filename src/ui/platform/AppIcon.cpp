#include "ui/platform/AppIcon.h"

namespace hestal::ui {

QIcon applicationIcon()
{
    // Rendered sizes rather than the SVG: no image-format plugin is needed to show them, and the
    // small ones were drawn for their size, not scaled down at run time.
    static const int sizes[] = {16, 24, 32, 48, 64, 128, 256};
    QIcon icon;
    for (const int size : sizes)
        icon.addFile(QStringLiteral(":/app-icon/hestal-%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace hestal::ui
