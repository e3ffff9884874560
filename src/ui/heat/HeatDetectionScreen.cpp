/*
 * Builds the heat detection screen: a top bar with an ambient chip, a tab strip, and a stack of
 * three pages (overview card with collar list, simulator, history card with table). Tab keys map
 * to stack indexes 0, 1 and 2 in the order the pages are added, so the addWidget order and the
 * index lambda must stay in step. refreshLive switches each page between its list and its message
 * labels. It runs at construction and after every live runner round when a runner exists.
 */
#include "ui/heat/HeatDetectionScreen.h"

#include "ui/collars/HeatLiveRunner.h"
#include "ui/heat/HeatHistoryTable.h"
#include "ui/heat/HeatOverviewList.h"
#include "ui/heat/HeatSimulator.h"
#include "ui/kit/Card.h"
#include "ui/kit/Label.h"
#include "ui/kit/RecordTableModel.h"
#include "ui/kit/ScrollPage.h"
#include "ui/kit/TabStrip.h"
#include "ui/kit/TopBar.h"
#include "ui/kit/Tr.h"
#include "ui/shell/UiContext.h"

#include "core/db/RecordStore.h"
#include "core/host/HeatLive.h"
#include "core/i18n/LanguageState.h"
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace hestal::ui {

namespace {
const QColor kAlertRed(0xef, 0x44, 0x44);
}

HeatDetectionScreen::HeatDetectionScreen(UiContext &ctx, QWidget *parent)
    : Screen(parent), m_ctx(ctx), m_tr(new Tr(ctx.lang, this))
{
    setObjectName(QStringLiteral("heatDetectionScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *top = new TopBar(*m_tr, QStringLiteral("flame"), "heat_title", {}, this);
    top->setIconColor(kAlertRed);
    // No ambient temperature is fed to the screen: the chip always shows the dash.
    auto *ambient = makeLabel(top, QStringLiteral("heatAmbientChip"), QStringLiteral("tag"));
    m_tr->text(ambient, "heat_ambient_temp", QStringLiteral("🌡 "), QStringLiteral(": —°C"));
    top->trailing()->addWidget(ambient);
    layout->addWidget(top);

    const ScrollPage page = addScrollPage(layout, this);
    m_tabs = new TabStrip(QStringLiteral("heatTabs"), page.body);
    m_tr->text(m_tabs->addTab(QStringLiteral("overview")), "heat_tab_overview");
    m_tr->text(m_tabs->addTab(QStringLiteral("simulator")), "heat_tab_simulator");
    m_tr->text(m_tabs->addTab(QStringLiteral("history")), "heat_tab_history");
    page.column->addWidget(m_tabs);

    m_pages = new QStackedWidget(page.body);
    m_pages->setObjectName(QStringLiteral("heatPages"));
    // Only the overview card gets the extra fixed line, which shows together with the message
    // while no collar has been read.
    QWidget *overview =
        buildMessageCard(QStringLiteral("heatOverviewCard"), "heat_herd_overview", "heat_no_events_desc",
                         QStringLiteral("Connectez des colliers Ruvana pour activer la "
                                        "détection en temps réel."));
    // The language is fetched through the callback each time a row is formatted, so dates follow a
    // language change. ctx is captured by reference and must outlive the list.
    m_overviewList = new HeatOverviewList(
        *m_tr, [&ctx] { return ctx.lang.language(); }, overview);
    m_overviewList->setMinimumHeight(240);
    // findChild returns the Card that buildMessageCard created; the list gets stretch 1 so it
    // takes the card's spare height.
    overview->findChild<Card *>()->body()->addWidget(m_overviewList, 1);
    m_pages->addWidget(overview);
    m_simulator = new HeatSimulator(*m_tr, m_pages);
    m_pages->addWidget(m_simulator);
    QWidget *history = buildMessageCard(QStringLiteral("heatHistoryCard"), "heat_history", "heat_no_events");
    m_history = new HeatHistoryTable(ctx, *m_tr, history);
    m_history->setMinimumHeight(320);
    history->findChild<Card *>()->body()->addWidget(m_history, 1);
    m_pages->addWidget(history);
    refreshLive();
    // ctx.heat may be null. In that case the overview and history are read only once, here.
    if (ctx.heat)
        connect(ctx.heat, &HeatLiveRunner::roundFinished, this, &HeatDetectionScreen::refreshLive);
    page.column->addWidget(m_pages, 1);

    connect(m_tabs, &TabStrip::currentChanged, this, [this](const QString &key) {
        // Any key other than overview or history, including an unknown one, selects the simulator
        // at index 1.
        m_pages->setCurrentIndex(key == QLatin1String("overview")  ? 0
                                 : key == QLatin1String("history") ? 2
                                                                   : 1);
    });
    // The stack is also set directly, so the opening page does not depend on whether setCurrent
    // emits currentChanged.
    m_tabs->setCurrent(QStringLiteral("simulator"));
    m_pages->setCurrentWidget(m_simulator);
}

void HeatDetectionScreen::refreshLive()
{
    // Collars appear once live detection has read them; until then the card says how to start.
    QList<CollarHeatStatus> statuses;
    // A failed read is treated like having no collars. The list hides, the message shows, and the
    // error does not propagate.
    try {
        statuses = collarHeatStatuses(m_ctx.store.db());
    } catch (const Error &) {
        statuses.clear();
    }
    m_overviewList->overviewModel()->setStatuses(statuses);
    m_overviewList->setVisible(!statuses.isEmpty());
    // Page 0 is the overview holder because it was added first. Labels are matched by the
    // objectNames buildMessageCard assigned.
    for (QLabel *l : m_pages->widget(0)->findChildren<QLabel *>())
        if (l->objectName() == QLatin1String("heatMessage") ||
            l->objectName() == QLatin1String("heatFixedLine"))
            l->setVisible(statuses.isEmpty());

    m_history->reload();
    // Emptiness is judged from the rows the model holds right after reload.
    const bool anyHeat = m_history->historyModel()->rowCount() > 0;
    m_history->setVisible(anyHeat);
    // Only the message label is toggled here: the history card has no fixed line.
    for (QLabel *l : m_pages->widget(2)->findChildren<QLabel *>())
        if (l->objectName() == QLatin1String("heatMessage"))
            l->setVisible(!anyHeat);
}

// Wraps a titled card in a holder with a trailing stretch, so the card sits at the top of its
// page. The message and optional fixed line get the objectNames refreshLive looks for.
QWidget *HeatDetectionScreen::buildMessageCard(const QString &name, const char *titleKey, const char *textKey,
                                               const QString &fixedLine)
{
    auto *holder = new QWidget(m_pages);
    auto *v = new QVBoxLayout(holder);
    v->setContentsMargins(0, 0, 0, 0);
    auto *card = new Card(name, holder);
    m_tr->text(card->title(), titleKey);
    auto *text = makeLabel(card, QStringLiteral("heatMessage"), QStringLiteral("muted"));
    text->setWordWrap(true);
    m_tr->text(text, textKey);
    card->body()->addWidget(text);
    // An empty fixedLine adds no label, so that card has only "heatMessage".
    if (!fixedLine.isEmpty()) {
        auto *line = makeLabel(card, QStringLiteral("heatFixedLine"), QStringLiteral("muted"));
        line->setWordWrap(true);
        line->setText(fixedLine);
        card->body()->addWidget(line);
    }
    v->addWidget(card);
    v->addStretch(1);
    return holder;
}

} // namespace hestal::ui
