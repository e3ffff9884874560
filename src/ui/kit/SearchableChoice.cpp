/*
 * Implements an editable combo box for choosing one entry from a long list. The id is stored as
 * each item's data, and item 0 is the "none" entry with an empty id. Its completer proposes
 * entries that contain the typed text in any case. restoreText runs on editing end and on focus
 * loss, so the edit line never keeps text that is not an entry.
 */
#include "ui/kit/SearchableChoice.h"

#include <QCompleter>
#include <QLineEdit>

namespace hestal::ui {

SearchableChoice::SearchableChoice(QWidget *parent) : QComboBox(parent)
{
    setEditable(true);
    // NoInsert keeps typed text from ever becoming a new entry.
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(12);
    auto *c = completer();
    c->setCompletionMode(QCompleter::PopupCompletion);
    c->setFilterMode(Qt::MatchContains);
    c->setCaseSensitivity(Qt::CaseInsensitive);
    // Fires for every index change, including those made by setCurrentId and restoreText.
    connect(this, &QComboBox::currentIndexChanged, this, [this] { Q_EMIT currentIdChanged(currentId()); });
    // A text typed but not chosen does not stay in the box.
    connect(lineEdit(), &QLineEdit::editingFinished, this, &SearchableChoice::restoreText);
}

void SearchableChoice::setItems(const QString &none, const QList<Item> &items)
{
    const QString keep = currentId();
    // Signals are blocked while the list is rebuilt, so clear() and the new current index do not
    // report a passing choice.
    QSignalBlocker block(this);
    clear();
    addItem(none, QString());
    for (const Item &item : items)
        addItem(item.label, item.id);
    // Example: the kept id "a7" is no longer offered, so findData gives -1 and entry 0 is chosen.
    // Only that case emits, after unblocking, the empty id below. A kept id that is still offered
    // is selected silently.
    const int index = keep.isEmpty() ? 0 : findData(keep);
    setCurrentIndex(index < 0 ? 0 : index);
    if (index < 0 && !keep.isEmpty()) {
        block.unblock();
        Q_EMIT currentIdChanged(QString());
    }
}

void SearchableChoice::setNoneText(const QString &none)
{
    if (count() > 0)
        setItemText(0, none);
}

QString SearchableChoice::currentId() const
{
    // Gives an empty id both when no entry is current (index -1) and when the "none" entry is
    // chosen.
    return currentIndex() < 0 ? QString() : currentData().toString();
}

bool SearchableChoice::setCurrentId(const QString &id)
{
    const int index = findData(id);
    setCurrentIndex(index < 0 ? 0 : index);
    return index >= 0;
}

void SearchableChoice::focusInEvent(QFocusEvent *event)
{
    QComboBox::focusInEvent(event);
    // Typing replaces the shown choice instead of appending to it.
    lineEdit()->selectAll();
}

void SearchableChoice::focusOutEvent(QFocusEvent *event)
{
    QComboBox::focusOutEvent(event);
    restoreText();
}

void SearchableChoice::restoreText()
{
    // Typed text that matches an entry exactly chooses it; anything else goes back to the choice.
    const int typed = findText(lineEdit()->text(), Qt::MatchFixedString);
    // MatchFixedString compares without case, so typing "bella" chooses "Bella". Typing the
    // current entry's text again, or any other text, just puts the current entry's text back.
    if (typed >= 0 && typed != currentIndex())
        setCurrentIndex(typed);
    else
        lineEdit()->setText(itemText(currentIndex()));
}

} // namespace hestal::ui
