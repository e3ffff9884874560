/*
 * Three cascading FilterSelects in a pop-up frame. The wilaya list is filled once from the region
 * table; the daïra and commune lists are fetched through the two ListFn callbacks each time the
 * level above is picked. User picks go through onWilaya/onDaira, which reset the lower selects via
 * setList and emit levelsChanged, and keepLevels does the same from outside. The clear link and
 * the reset button share clearAll; apply and reset hide the frame and emit their own signals,
 * leaving the owner to read the chosen values.
 */
#include "ui/farms/FarmLocationPopover.h"

#include "core/regions/RegionTable.h"
#include "ui/kit/FilterSelect.h"
#include "ui/kit/Label.h"
#include "ui/kit/Tr.h"

#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtDebug>

namespace hestal::ui {

FarmLocationPopover::FarmLocationPopover(Tr &tr, ListFn dairas, ListFn communes, QWidget *parent)
    : QFrame(parent, Qt::Popup), m_dairas(std::move(dairas)), m_communes(std::move(communes))
{
    setObjectName(QStringLiteral("farmsLocationPopover"));
    setProperty("card", true);
    setMinimumWidth(300);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);

    auto *header = new QHBoxLayout;
    auto *title = makeLabel(this, QStringLiteral("farmsPopoverTitle"), QStringLiteral("strong"));
    tr.text(title, "elevage_location");
    header->addWidget(title, 1);
    m_clear = new QPushButton(this);
    m_clear->setObjectName(QStringLiteral("farmsPopoverClear"));
    m_clear->setProperty("link", true);
    tr.text(m_clear, "elevage_clear");
    header->addWidget(m_clear);
    column->addLayout(header);

    // Builds a caption label and select pair. The placeholder is re-read from tr on each language
    // change, so tr must outlive the selects.
    const auto addSelect = [&](const QString &name, const QString &caption, const char *allKey) {
        auto *label = makeLabel(this, name + QStringLiteral("Label"), QStringLiteral("muted"));
        label->setText(caption);
        auto *select = new FilterSelect(this);
        select->setObjectName(name);
        tr.bind(select, [&tr, select, allKey] { select->setPlaceholder(tr(allKey)); });
        label->setBuddy(select);
        column->addWidget(label);
        column->addWidget(select);
        return select;
    };
    m_wilaya = addSelect(QStringLiteral("farmsWilaya"), QStringLiteral("Wilaya"), "elevage_all_wilayas");
    m_daira = addSelect(QStringLiteral("farmsDaira"), QStringLiteral("Daïra"), "elevage_all_dairas");
    m_commune = addSelect(QStringLiteral("farmsCommune"), QStringLiteral("Commune"), "elevage_all_communes");

    // Every wilaya of the region table, so a farm in any of them can be found.
    QList<FilterSelect::Option> wilayas;
    // Option text and value are both the French label, so wilaya() returns that label itself.
    for (const QJsonValue &v : RegionTable::instance().wilayas()) {
        const QString label = v.toObject().value(QLatin1String("labelFr")).toString();
        wilayas.append({label, label});
    }
    m_wilaya->setOptions(wilayas);
    // Nothing is chosen above them yet, so both stay disabled until setList fills them.
    m_daira->setEnabled(false);
    m_commune->setEnabled(false);

    auto *foot = new QHBoxLayout;
    auto *reset = new QPushButton(this);
    reset->setObjectName(QStringLiteral("farmsReset"));
    tr.text(reset, "elevage_reset");
    auto *apply = new QPushButton(this);
    apply->setObjectName(QStringLiteral("farmsApply"));
    apply->setProperty("primary", true);
    tr.text(apply, "elevage_apply");
    foot->addWidget(reset);
    foot->addStretch(1);
    foot->addWidget(apply);
    column->addLayout(foot);

    // QComboBox::activated fires only on a user choice, so values set from code do not re-enter
    // these handlers.
    connect(m_wilaya, &QComboBox::activated, this, [this] { onWilaya(m_wilaya->value()); });
    connect(m_daira, &QComboBox::activated, this, [this] { onDaira(m_daira->value()); });
    connect(m_commune, &QComboBox::activated, this, [this] {
        refreshHeader();
        Q_EMIT levelsChanged();
    });
    connect(m_clear, &QPushButton::clicked, this, [this] {
        clearAll();
        Q_EMIT levelsChanged();
    });
    connect(apply, &QPushButton::clicked, this, [this] {
        hide();
        Q_EMIT applyRequested();
    });
    connect(reset, &QPushButton::clicked, this, [this] {
        clearAll();
        hide();
        Q_EMIT resetRequested();
    });
    refreshHeader();
}

QString FarmLocationPopover::wilaya() const
{
    return m_wilaya->value();
}

QString FarmLocationPopover::daira() const
{
    return m_daira->value();
}

QString FarmLocationPopover::commune() const
{
    return m_commune->value();
}

// Counts the non-empty levels, from 0 to 3; a wilaya and daïra with no commune gives 2.
int FarmLocationPopover::chosenLevels() const
{
    return int(!wilaya().isEmpty()) + int(!daira().isEmpty()) + int(!commune().isEmpty());
}

QStringList FarmLocationPopover::load(const ListFn &fn, const QString &parent) const
{
    // With no parent chosen, fn is not called and the list is empty. A throwing fn is logged and
    // also yields an empty list, which disables the select.
    if (parent.isEmpty())
        return {};
    try {
        return fn(parent);
    } catch (const std::exception &e) {
        qWarning().noquote() << "farm filter: list failed:" << QString::fromUtf8(e.what());
        return {};
    }
}

void FarmLocationPopover::setList(FilterSelect *select, const QStringList &values)
{
    QList<FilterSelect::Option> options;
    for (const QString &v : values)
        options.append({v, v});
    select->setOptions(options);
    // The value goes back to the empty "all" entry whenever the list is replaced, so no lower
    // choice outlives its parent.
    select->setValue({});
    select->setEnabled(!values.isEmpty());
}

void FarmLocationPopover::onWilaya(const QString &wilaya)
{
    // The commune list is emptied first because it hangs on a daïra that is about to be reset.
    setList(m_commune, {});
    setList(m_daira, load(m_dairas, wilaya));
    refreshHeader();
    Q_EMIT levelsChanged();
}

void FarmLocationPopover::onDaira(const QString &daira)
{
    setList(m_commune, load(m_communes, daira));
    refreshHeader();
    Q_EMIT levelsChanged();
}

void FarmLocationPopover::keepLevels(int levels)
{
    // 0 clears the wilaya and runs the wilaya change with an empty value, emptying both lower
    // lists. 1 reruns it with the current wilaya, reloading the daïras and clearing daïra and
    // commune. 2 or more clears only the commune.
    if (levels <= 0) {
        m_wilaya->setValue({});
        onWilaya({});
        return;
    }
    if (levels == 1) {
        onWilaya(wilaya());
        return;
    }
    m_commune->setValue({});
    refreshHeader();
    Q_EMIT levelsChanged();
}

void FarmLocationPopover::clearAll()
{
    // Emits nothing; the clear link and reset handlers send their own signals after it.
    m_wilaya->setValue({});
    setList(m_daira, {});
    setList(m_commune, {});
    refreshHeader();
}

void FarmLocationPopover::openBelow(QWidget *anchor)
{
    // Sized first so that width() is final before the position is computed.
    adjustSize();
    const QPoint at = anchor->mapToGlobal(QPoint(0, anchor->height() + 4));
    // Right-to-left aligns the right edges: a 300 px frame under a 100 px anchor moves 200 px
    // left.
    move(layoutDirection() == Qt::RightToLeft ? at - QPoint(width() - anchor->width(), 0) : at);
    show();
    m_wilaya->setFocus();
}

void FarmLocationPopover::refreshHeader()
{
    m_clear->setVisible(chosenLevels() > 0);
}

} // namespace hestal::ui
