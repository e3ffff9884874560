/*
 * A combo box whose entry 0 means "all" and has an empty value, followed by the options with their
 * values as item data. Every change to the list goes through rebuild, which keeps the chosen value
 * when it is still offered. onIndexChanged then flips the "active" style property as needed. It
 * emits valueChanged only when the value differs from the last one emitted.
 */
#include "ui/kit/FilterSelect.h"

#include "ui/kit/Theme.h"
#include "ui/kit/Tr.h"

namespace hestal::ui {

FilterSelect::FilterSelect(QWidget *parent) : QComboBox(parent)
{
    setMinimumWidth(150);
    setFocusPolicy(Qt::StrongFocus);
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    setProperty("filter", true);
    setProperty("active", false);
    // The box starts with the placeholder alone. Because m_lastValue is already empty, this first
    // pass emits nothing.
    rebuild(QStringLiteral("Tous"), {});
    connect(this, &QComboBox::currentIndexChanged, this, &FilterSelect::onIndexChanged);
}

void FilterSelect::setPlaceholder(const QString &text)
{
    // Only entry 0's text changes, so the current choice stays.
    setItemText(0, text);
}

void FilterSelect::setOptions(const QList<Option> &options)
{
    // The current placeholder text is kept.
    rebuild(itemText(0), options);
}

void FilterSelect::setTranslatedOptions(Tr &tr, const QString &placeholderKey,
                                        const QList<Option> &keyedOptions)
{
    // The lambda holds tr by reference and copies the key list, so each run looks up the labels
    // again from the same keys.
    tr.bind(this, [this, &tr, placeholderKey, keyedOptions] {
        QList<Option> shown;
        shown.reserve(keyedOptions.size());
        for (const Option &o : keyedOptions)
            shown.append({o.value, tr(o.label)});
        rebuild(tr(placeholderKey), shown);
    });
}

QString FilterSelect::value() const
{
    // Index 0 ("all") and −1 (an empty box, as during clear) both read as empty.
    return currentIndex() <= 0 ? QString() : currentData().toString();
}

void FilterSelect::setValue(const QString &value)
{
    // findData gives −1 when no entry holds the value, and that falls back to entry 0.
    const int i = value.isEmpty() ? 0 : findData(value);
    setCurrentIndex(i < 0 ? 0 : i);
}

QStringList FilterSelect::values() const
{
    QStringList out;
    // Starts at 1 to skip the "all" entry.
    for (int i = 1; i < count(); ++i)
        out.append(itemData(i).toString());
    return out;
}

void FilterSelect::rebuild(const QString &placeholder, const QList<Option> &options)
{
    // A new list keeps the chosen value when it is still offered; otherwise the filter falls
    // back to "all" and says so, so the caller never filters on a value it cannot see.
    const QString keep = value();
    // clear() and addItem change the current index and fire currentIndexChanged. The flag makes
    // onIndexChanged ignore those in-between indexes until the list is complete.
    m_rebuilding = true;
    clear();
    addItem(placeholder, QString());
    for (const Option &o : options)
        addItem(o.label, o.value);
    const int i = keep.isEmpty() ? 0 : findData(keep);
    setCurrentIndex(i < 0 ? 0 : i);
    m_rebuilding = false;
    // One check once the list is complete. If "b" was chosen and the new list lacks it, the index
    // falls to 0 and valueChanged("") is emitted.
    onIndexChanged();
}

void FilterSelect::onIndexChanged()
{
    if (m_rebuilding)
        return;
    const QString now = value();
    const bool active = !now.isEmpty();
    // The widget is repolished only when the flag actually flips.
    if (property("active").toBool() != active) {
        setProperty("active", active);
        Theme::repolish(this);
    }
    if (now == m_lastValue)
        return;
    m_lastValue = now;
    Q_EMIT valueChanged(now);
}

} // namespace hestal::ui
