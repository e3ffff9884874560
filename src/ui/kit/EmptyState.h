#pragma once
// What a list shows when it has nothing: a picture (skipped when the file is missing), a heading,
// a line of text and an optional action button.
// objectNames: the widget carries the caller's name; inside: "emptyPicture", "emptyHeading",
// "emptyText", "emptyAction".
#include <QWidget>

class QLabel;
class QPushButton;

namespace hestal::ui {

class EmptyState : public QWidget {
    Q_OBJECT
public:
    EmptyState(const QString &name, const QString &picture, QWidget *parent = nullptr);

    [[nodiscard]] QLabel *heading() const { return m_heading; }
    [[nodiscard]] QLabel *text() const { return m_text; }
    // Made on first use; hidden otherwise.
    QPushButton *action();

Q_SIGNALS:
    void actionClicked();

private:
    QLabel *m_picture;
    QLabel *m_heading;
    QLabel *m_text;
    QPushButton *m_action = nullptr;
};

} // namespace hestal::ui
