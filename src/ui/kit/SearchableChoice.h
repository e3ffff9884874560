#pragma once
// A drop-down over a long list (every animal of the herd, not a first page): the first entry is
// the "nothing chosen" text with an empty id; typing filters the entries that contain the typed
// text, without regard to case or accents' case, and Enter or a click on a proposal chooses it.
// objectName: set by the caller (e.g. "healthAnimal").
#include <QComboBox>
#include <QList>
#include <QString>

namespace hestal::ui {

class SearchableChoice : public QComboBox {
    Q_OBJECT
public:
    struct Item {
        QString id;
        QString label;
    };

    explicit SearchableChoice(QWidget *parent = nullptr);

    // Replaces the entries; `none` is the first entry's text (empty id). The chosen id is kept
    // when still offered, else nothing is chosen.
    void setItems(const QString &none, const QList<Item> &items);
    void setNoneText(const QString &none);
    [[nodiscard]] QString currentId() const;
    // Chooses the entry with `id`; false (and nothing chosen) when there is none.
    bool setCurrentId(const QString &id);

Q_SIGNALS:
    void currentIdChanged(const QString &id);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void restoreText();
};

} // namespace hestal::ui
