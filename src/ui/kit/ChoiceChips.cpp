/*
 * Keeps a row of mutually exclusive chip buttons keyed by string, with the current one marked by
 * an "active" property. addChip places each new chip before the trailing stretch, so chips keep
 * their insertion order on the leading side, and the first chip added becomes current. A click
 * selects and emits chosen only when the choice changes; setCurrent selects without emitting, and
 * setCurrent, setLabel and setCount ignore unknown keys.
 */
#include "ui/kit/ChoiceChips.h"

#include "ui/kit/Theme.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace hestal::ui {

ChoiceChips::ChoiceChips(const QString &name, QWidget *parent) : QWidget(parent), m_row(new QHBoxLayout(this))
{
    setObjectName(name);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(6);
    m_row->addStretch(1);
}

QPushButton *ChoiceChips::addChip(const QString &key)
{
    auto *button = new QPushButton(this);
    button->setObjectName(QStringLiteral("choiceChip_") + key);
    button->setProperty("choice", true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::StrongFocus);
    // count() - 1 is the index of the trailing stretch, so the chip goes just before it.
    m_row->insertWidget(m_row->count() - 1, button);
    // The label starts as the key until setLabel gives another, and no count is shown.
    m_chips.append({key, button, key, std::nullopt});
    connect(button, &QPushButton::clicked, this, [this, key] {
        // With m_toggles set, clicking the current chip falls back to the first chip. For example,
        // with chips all, a and b and b current, clicking b selects all; clicking all while it is
        // current does nothing.
        const QString target =
            m_toggles && key == m_current && !m_chips.isEmpty() ? m_chips.first().key : key;
        if (target == m_current)
            return;
        select(target);
        Q_EMIT chosen(target);
    });
    if (m_current.isEmpty())
        select(key);
    refresh(m_chips.last());
    return button;
}

ChoiceChips::Chip *ChoiceChips::find(const QString &key)
{
    for (Chip &c : m_chips)
        if (c.key == key)
            return &c;
    return nullptr;
}

void ChoiceChips::setLabel(const QString &key, const QString &label)
{
    if (Chip *c = find(key)) {
        c->label = label;
        refresh(*c);
    }
}

void ChoiceChips::setCount(const QString &key, std::optional<qint64> count)
{
    if (Chip *c = find(key)) {
        c->count = count;
        refresh(*c);
    }
}

void ChoiceChips::setCurrent(const QString &key)
{
    if (find(key))
        select(key);
}

QStringList ChoiceChips::keys() const
{
    QStringList out;
    for (const Chip &c : m_chips)
        out << c.key;
    return out;
}

QString ChoiceChips::text(const QString &key) const
{
    for (const Chip &c : m_chips)
        if (c.key == key)
            return c.button->text();
    return {};
}

void ChoiceChips::refresh(Chip &chip)
{
    // A count follows the label after two spaces, for example "Pending  3"; std::nullopt shows the
    // label alone, while 0 is still shown.
    chip.button->setText(chip.count ? QStringLiteral("%1  %2").arg(chip.label).arg(*chip.count) : chip.label);
    // One height for every chip, whatever face an emoji of its label comes from.
    chip.button->setFixedHeight(chip.button->fontMetrics().height() + 14);
}

void ChoiceChips::select(const QString &key)
{
    m_current = key;
    for (Chip &c : m_chips) {
        const bool active = c.key == key;
        // Only chips whose active state changes are updated and passed to Theme::repolish, so
        // selecting the current key again touches no chip.
        if (c.button->property("active").toBool() != active) {
            c.button->setProperty("active", active);
            Theme::repolish(c.button);
        }
    }
}

} // namespace hestal::ui
