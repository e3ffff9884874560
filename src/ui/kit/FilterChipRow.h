#pragma once
// The active filters of a list as a row of removable chips "label ✕". A click (or Space/Enter
// on a focused chip) removes it and says which.
// objectNames: the row carries the caller's name; each chip is "filterChip_<key>".
#include <QList>
#include <QWidget>

class QHBoxLayout;
class QToolButton;

namespace hestal::ui {

class FilterChipRow : public QWidget {
    Q_OBJECT
public:
    struct Chip {
        QString key;   // what the filter is (returned by `removed`)
        QString label; // what the user reads
    };

    explicit FilterChipRow(const QString &name, QWidget *parent = nullptr);

    // Replaces the chips; the row hides itself when there is none.
    void setChips(const QList<Chip> &chips);
    [[nodiscard]] QStringList keys() const;

Q_SIGNALS:
    void removed(const QString &key);

private:
    QHBoxLayout *m_row;
    QList<QToolButton *> m_buttons;
};

} // namespace hestal::ui
