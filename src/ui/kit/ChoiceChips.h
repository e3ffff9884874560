#pragma once
// A row of chips of which one is chosen: the session, stage, status or type filters of the record
// screens. Each chip has a key, a label (set by the caller, through Tr) and an optional count.
// With `toggles`, choosing the chosen chip again goes back to the first chip ("all").
// objectNames: the row carries the caller's name; each chip is "choiceChip_<key>" (property
// active); the keyboard moves between chips with Tab and chooses with Space.
#include <QList>
#include <QWidget>
#include <optional>

class QHBoxLayout;
class QPushButton;

namespace hestal::ui {

class ChoiceChips : public QWidget {
    Q_OBJECT
public:
    explicit ChoiceChips(const QString &name, QWidget *parent = nullptr);

    // Adds a chip at the end; the first one added is chosen until told otherwise.
    QPushButton *addChip(const QString &key);
    void setLabel(const QString &key, const QString &label);
    // A count shown after the label ("Matin 12"); nullopt shows none.
    void setCount(const QString &key, std::optional<qint64> count);
    void setToggles(bool toggles) { m_toggles = toggles; }

    void setCurrent(const QString &key);
    [[nodiscard]] QString current() const { return m_current; }
    [[nodiscard]] QStringList keys() const;
    [[nodiscard]] QString text(const QString &key) const;

Q_SIGNALS:
    // Emitted when the user changes the choice (not for setCurrent).
    void chosen(const QString &key);

private:
    struct Chip {
        QString key;
        QPushButton *button;
        QString label;
        std::optional<qint64> count;
    };
    void refresh(Chip &chip);
    void select(const QString &key);
    Chip *find(const QString &key);

    QHBoxLayout *m_row;
    QList<Chip> m_chips;
    QString m_current;
    bool m_toggles = false;
};

} // namespace hestal::ui
