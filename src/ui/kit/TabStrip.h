#pragma once
// A row of tabs, each with an optional count bubble. One is current; arrows (mirrored right to
// left), Home and End move between them from the keyboard.
// objectNames: the strip carries the caller's name; tab buttons are "tab_<key>", their count
// bubbles "tabCount_<key>".
#include <QList>
#include <QWidget>
#include <optional>

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace hestal::ui {

class TabStrip : public QWidget {
    Q_OBJECT
public:
    explicit TabStrip(const QString &name, QWidget *parent = nullptr);

    // Returns the tab's button; its text is the caller's (bind it through Tr).
    QPushButton *addTab(const QString &key);
    // nullopt hides the bubble.
    void setCount(const QString &key, std::optional<int> count);
    void setCurrent(const QString &key);
    [[nodiscard]] QString current() const;
    [[nodiscard]] int count() const { return int(m_tabs.size()); }

Q_SIGNALS:
    void currentChanged(const QString &key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Tab {
        QString key;
        QPushButton *button;
        QLabel *bubble;
    };
    int indexOf(const QString &key) const;
    void select(int index, bool focus);
    QHBoxLayout *m_row;
    QList<Tab> m_tabs;
    int m_current = -1;
};

} // namespace hestal::ui
