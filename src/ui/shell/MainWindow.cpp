#include "shell/MainWindow.h"

#include <QLabel>

namespace hestal::ui {

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QStringLiteral("MEVRA — Gestion Élevage"));
    resize(kInitialWidth, kInitialHeight);
    setMinimumSize(kMinimumWidth, kMinimumHeight);

    // Until the shell is in place the window only says that the data is ready.
    auto *placeholder = new QLabel(QStringLiteral("Hestal Desktop"), this);
    placeholder->setObjectName(QStringLiteral("placeholder"));
    placeholder->setAlignment(Qt::AlignCenter);
    setCentralWidget(placeholder);
}

} // namespace hestal::ui
