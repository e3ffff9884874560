#pragma once
// A framed surface with an optional header: a title and, on the far side, a link button.
// objectNames: the card carries the caller's name; its header pieces are "cardTitle" and
// "cardLink" (find them under the card).
#include <QFrame>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace hestal::ui {

class Card : public QFrame {
    Q_OBJECT
public:
    explicit Card(const QString &name, QWidget *parent = nullptr);

    // The header's title and link are made on first use; a card without them has no header.
    QLabel *title();
    QPushButton *link();
    // Where the card's contents go, below the header.
    [[nodiscard]] QVBoxLayout *body() const { return m_body; }

Q_SIGNALS:
    void linkClicked();

private:
    void ensureHeader();
    QVBoxLayout *m_outer;
    QWidget *m_header = nullptr;
    QLabel *m_title = nullptr;
    QPushButton *m_link = nullptr;
    QVBoxLayout *m_body;
};

} // namespace hestal::ui
