/*
 * Builds the Colliers tab and keeps one CollarCard per entry in m_cards, driven by CollarEntries
 * signals: added creates a card, removed deletes it, and changed pushes the entry into its card.
 * Starting a collar runs from ConnectCard through start to CollarSessions::add. Stopping runs from
 * a card's stopRequested to CollarSessions::remove. Cards appear or vanish only when the entries
 * do. Cows are read from the record store once, at construction; ports are asked of the host and
 * can be refreshed.
 */
#include "ui/monitor/CollarsTab.h"

#include "core/host/HeatLive.h"

#include "core/db/RecordStore.h"
#include "core/util/Error.h"
#include "ui/collars/CollarBridge.h"
#include "ui/kit/Label.h"
#include "ui/kit/ScrollPage.h"
#include "ui/kit/Tr.h"
#include "ui/monitor/CollarCard.h"
#include "ui/monitor/CollarEntries.h"
#include "ui/monitor/CollarSessions.h"
#include "ui/monitor/ConnectCard.h"
#include "ui/shell/UiContext.h"

#include <QGridLayout>
#include <QJsonArray>
#include <QLabel>
#include <QVBoxLayout>

namespace hestal::ui::monitor {

namespace {
// relayout works out each card's row and column from its position, two cards per row.
constexpr int kColumns = 2;

QString member(const QJsonObject &row, const char *name)
{
    const QJsonValue v = row.value(QLatin1String(name));
    // A missing or non-string value gives an empty string.
    return v.isString() ? v.toString().trimmed() : QString();
}
} // namespace

CollarsTab::CollarsTab(UiContext &ctx, Tr &tr, CollarEntries &entries, CollarSessions &sessions,
                       QWidget *parent)
    : QWidget(parent), m_ctx(ctx), m_tr(tr), m_entries(entries), m_sessions(sessions)
{
    setObjectName(QStringLiteral("collarsTab"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    const ScrollPage page = addScrollPage(outer, this);
    m_connect = new ConnectCard(tr, page.body);
    page.column->addWidget(m_connect);
    m_startError = makeLabel(page.body, QStringLiteral("startError"), QStringLiteral("error"));
    m_startError->setWordWrap(true);
    m_startError->hide();
    page.column->addWidget(m_startError);
    m_cardsBox = new QWidget(page.body);
    m_cardsBox->setObjectName(QStringLiteral("collarCards"));
    m_grid = new QGridLayout(m_cardsBox);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(12);
    for (int c = 0; c < kColumns; ++c)
        m_grid->setColumnStretch(c, 1);
    page.column->addWidget(m_cardsBox);
    m_empty = makeLabel(page.body, QStringLiteral("collarsEmpty"), QStringLiteral("muted"));
    m_empty->setWordWrap(true);
    m_empty->setAlignment(Qt::AlignCenter);
    tr.text(m_empty, "iot_none_connected");
    page.column->addWidget(m_empty);
    page.column->addStretch(1);

    connect(m_connect, &ConnectCard::startRequested, this, &CollarsTab::start);
    connect(m_connect, &ConnectCard::refreshRequested, this, &CollarsTab::refreshPorts);
    connect(&entries, &CollarEntries::added, this, &CollarsTab::addCard);
    connect(&entries, &CollarEntries::removed, this, &CollarsTab::removeCard);
    // A key with no card, or whose entry is already gone, is ignored.
    connect(&entries, &CollarEntries::changed, this, [this](const QString &key) {
        if (CollarCard *c = m_cards.value(key))
            if (const CollarEntry *e = m_entries.find(key))
                c->update(*e);
    });
    // Entries made before this tab existed get their cards here, because their added signals came
    // before the connection.
    for (const QString &key : entries.keys())
        addCard(key);
    relayout();
    loadCows();
    // Seeds the port combo with only the placeholder and shows the no-port text until the
    // asynchronous list arrives. Without a bridge, refreshPorts returns and the combo stays that
    // way.
    m_connect->setPorts({});
    refreshPorts();
}

void CollarsTab::loadCows()
{
    QList<CowChoice> cows;
    try {
        AnimalListOptions all;
        all.limit = -1;
        // Each animal becomes a CowChoice of id, name and boucle_number.
        for (const QJsonObject &a : m_ctx.store.animals.list(all))
            cows.append({member(a, "id"), member(a, "name"), member(a, "boucle_number")});
    } catch (const Error &) {
        // Without the herd the cow list stays empty and nothing can be started.
    }
    m_connect->setCows(cows);
}

void CollarsTab::refreshPorts()
{
    if (!m_ctx.collars)
        return;
    // A failed reply gives an empty list, which makes setPorts show the no-port text.
    m_ctx.collars->call(QStringLiteral("list_available_com_ports"), {}, this, [this](const CommandResult &r) {
        QStringList ports;
        if (r.ok)
            for (const QJsonValue v : r.value.toArray())
                ports << v.toString();
        m_connect->setPorts(ports);
    });
}

void CollarsTab::start()
{
    CollarEntry entry;
    entry.hardwareId = m_connect->module();
    entry.comPort = m_connect->port();
    entry.animalNumber = m_connect->cowId();
    // cowName falls back from the cow's name to its tag, then to the no-name text, and to the
    // module text when the id is not found.
    entry.animalName = m_connect->cowName(entry.animalNumber, entry.hardwareId);
    entry.pollIntervalSecs = m_connect->interval();
    // Nothing starts unless the module, port and cow are all set.
    if (entry.hardwareId.isEmpty() || entry.comPort.isEmpty() || entry.animalNumber.isEmpty())
        return;
    // The button stays disabled until the callback clears the flag, whether the start succeeds or
    // fails.
    m_connect->setStarting(true);
    m_startError->hide();
    m_sessions.add(entry, m_connect->serialSettings(),
                   [this, collar = entry.hardwareId, cow = entry.animalNumber](const QString &error) {
                       m_connect->setStarting(false);
                       if (!error.isEmpty()) {
                           m_startError->setText(m_tr("iot_error") + u' ' + error);
                           m_startError->show();
                           return;
                       }
                       // The collar stays on this cow after the screen closes: heat detection
                       // names her in its events and alerts.
                       try {
                           // The cow is assigned only after the host accepted the restart. If
                           // writing the assignment fails, the error is only logged and the
                           // polling goes on.
                           assignCollar(m_ctx.store.db(), collar, cow, m_ctx.clock);
                       } catch (const Error &e) {
                           qWarning().noquote() << "The collar could not be put on the cow:" << e.message();
                       }
                       // The choice is cleared only on success, so after an error the same inputs
                       // stay in place for another try.
                       m_connect->clearChoice();
                   });
}

void CollarsTab::addCard(const QString &key)
{
    // Both the constructor and the added signal call this, so a key that already has a card is
    // skipped.
    if (m_cards.contains(key))
        return;
    auto *card = new CollarCard(m_tr, key, m_cardsBox);
    connect(card, &CollarCard::stopRequested, this,
            [this](const QString &k) { m_sessions.remove(k, m_connect->serialSettings()); });
    m_cards.insert(key, card);
    if (const CollarEntry *e = m_entries.find(key))
        card->update(*e);
    relayout();
}

void CollarsTab::removeCard(const QString &key)
{
    if (CollarCard *card = m_cards.take(key)) {
        // The card is taken out of the grid at once; deleteLater defers its deletion to the event
        // loop.
        m_grid->removeWidget(card);
        card->deleteLater();
    }
    relayout();
}

void CollarsTab::relayout()
{
    // Every card is placed again in entry order. i counts only the keys that have a card, so the
    // grid has no gaps. Example: the third card goes to row 1, column 0.
    const QStringList keys = m_entries.keys();
    int i = 0;
    for (const QString &key : keys) {
        CollarCard *card = m_cards.value(key);
        if (!card)
            continue;
        m_grid->addWidget(card, i / kColumns, i % kColumns);
        ++i;
    }
    m_empty->setVisible(m_cards.isEmpty());
    m_cardsBox->setVisible(!m_cards.isEmpty());
}

} // namespace hestal::ui::monitor
