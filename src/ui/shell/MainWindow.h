#pragma once
#include <QMainWindow>

namespace hestal::ui {

// The only window of the app. Screens arrive in it through the shell.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kInitialWidth = 1280;
    static constexpr int kInitialHeight = 800;
    static constexpr int kMinimumWidth = 960;
    static constexpr int kMinimumHeight = 600;

    explicit MainWindow(QWidget *parent = nullptr);
};

} // namespace hestal::ui
