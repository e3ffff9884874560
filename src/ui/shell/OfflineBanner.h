#pragma once
#include <QLabel>

namespace hestal {
class AppState;
}

namespace hestal::ui {

class Tr;

// Across the top of the window while the machine is offline.
class OfflineBanner : public QLabel {
    Q_OBJECT
public:
    OfflineBanner(AppState &state, Tr &tr, QWidget *parent = nullptr);
    // The banner's text for a number of changes waiting (rich text).
    static QString textFor(int pending, const Tr &tr);

private:
    void refresh();
    AppState &m_state;
    Tr &m_tr;
};

} // namespace hestal::ui
