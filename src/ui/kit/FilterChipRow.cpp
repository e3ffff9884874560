/*
 * Shows a row of removable chip buttons ahead of a trailing stretch. setChips deletes the old
 * buttons, builds one per chip, and keeps the row hidden while it has none. A click removes only
 * that chip and emits removed with its key.
 */
#include "ui/kit/FilterChipRow.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace hestal::ui {

FilterChipRow::FilterChipRow(const QString &name, QWidget *parent)
    : QWidget(parent), m_row(new QHBoxLayout(this))
{
    setObjectName(name);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(6);
    // The stretch stays last, so the chips gather on the leading side.
    m_row->addStretch(1);
    hide();
}

void FilterChipRow::setChips(const QList<Chip> &chips)
{
    qDeleteAll(m_buttons);
    m_buttons.clear();
    for (const Chip &chip : chips) {
        auto *b = new QToolButton(this);
        // The key goes into both the object name and the "key" property, and keys() reads it back
        // from the property.
        b->setObjectName(QStringLiteral("filterChip_") + chip.key);
        b->setProperty("chip", true);
        b->setProperty("key", chip.key);
        b->setText(chip.label + QStringLiteral("  \u2715"));
        b->setFocusPolicy(Qt::StrongFocus);
        b->setCursor(Qt::PointingHandCursor);
        // The key is copied for the lambda, so it does not depend on the caller's list after
        // setChips returns.
        const QString key = chip.key;
        // The chip goes at once; the owner re-sets the row after it changed its filters.
        connect(b, &QToolButton::clicked, this, [this, b, key] {
            m_buttons.removeOne(b);
            b->deleteLater();
            // The row hides itself when its last chip goes, before the owner hears of the removal.
            setVisible(!m_buttons.isEmpty());
            Q_EMIT removed(key);
        });
        // Each chip is inserted at the number of buttons placed so far, so the chips keep list
        // order and stay before the stretch.
        m_row->insertWidget(int(m_buttons.size()), b);
        m_buttons.append(b);
    }
    setVisible(!m_buttons.isEmpty());
}

QStringList FilterChipRow::keys() const
{
    QStringList out;
    for (const QToolButton *b : m_buttons)
        out << b->property("key").toString();
    return out;
}

} // namespace hestal::ui
