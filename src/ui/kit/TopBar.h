#pragma once
#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace hestal::ui {

class Tr;

// The bar at the top of every screen inside the shell: an icon and the screen's title, with
// room on the far side for the screen's own buttons.
class TopBar : public QWidget {
    Q_OBJECT
public:
    // `titleKey` is looked up in the dictionary; an empty key shows `fixedTitle` as it is.
    TopBar(Tr &tr, const QString &icon, const char *titleKey, const QString &fixedTitle = {},
           QWidget *parent = nullptr);
    QLabel *titleLabel() const { return m_title; }
    QHBoxLayout *trailing() const { return m_trailing; }
    void setIconColor(const QColor &color);

protected:
    void changeEvent(QEvent *event) override;

private:
    void refreshIcon();
    QString m_iconName;
    QColor m_iconColor;
    QLabel *m_icon;
    QLabel *m_title;
    QHBoxLayout *m_trailing;
};

} // namespace hestal::ui
