#pragma once
#include <QLabel>

namespace hestal {
class AppState;
}

namespace hestal::ui {

// Across the top of the window while the machine is offline.
class OfflineBanner : public QLabel {
    Q_OBJECT
public:
    explicit OfflineBanner(AppState &state, QWidget *parent = nullptr);
    // The banner's text for a number of changes waiting (rich text).
    static QString textFor(int pending);

private:
    void refresh();
    AppState &m_state;
};

} // namespace hestal::ui
