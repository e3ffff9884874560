/*
 * Shows detected heats as a paged RecordTableView. It has six columns computed by lambdas over a
 * database row, and a model that fetches each page from the store's heat event list by limit and
 * offset. Score, confidence and status are badge cells coloured from the current theme each time
 * they are drawn. ctx and tr are captured by reference, so both must outlive the table. reload
 * only re-runs the model's query.
 */
#include "ui/heat/HeatHistoryTable.h"

#include "core/db/RecordStore.h"
#include "core/host/HeatLive.h"
#include "core/i18n/LanguageState.h"
#include "ui/kit/DateFormats.h"
#include "ui/kit/RecordTableModel.h"
#include "ui/kit/SemanticPalette.h"
#include "ui/kit/Theme.h"
#include "ui/kit/Tone.h"
#include "ui/kit/Tr.h"
#include "ui/shell/UiContext.h"

#include <QDateTime>
#include <QHeaderView>
#include <cmath>

namespace hestal::ui {

namespace {

QString text(const Row &r, const char *key)
{
    // A missing key gives an empty string.
    return r.value(QLatin1String(key)).toString();
}

const char *statusKey(const QString &status)
{
    // Any status other than DETECTED, CONFIRMED or expired, including an empty one, is shown as
    // dismissed.
    if (status == QLatin1String("DETECTED"))
        return "heat_status_detected";
    if (status == QLatin1String("CONFIRMED"))
        return "heat_status_confirmed";
    if (status == QLatin1String(kHeatExpired))
        return "heatlive_status_expired";
    return "heat_status_dismissed";
}

const char *confidenceKey(HeatConfidence c)
{
    // Low and any value outside the listed cases both fall through to the low key.
    switch (c) {
    case HeatConfidence::High:
        return "heat_confidence_high";
    case HeatConfidence::Medium:
        return "heat_confidence_medium";
    case HeatConfidence::Low:
        break;
    }
    return "heat_confidence_low";
}

} // namespace

HeatHistoryTable::HeatHistoryTable(UiContext &ctx, Tr &tr, QWidget *parent) : RecordTableView(parent)
{
    setObjectName(QStringLiteral("heatHistoryTable"));
    auto date = TableColumn::keyed("th_date", [&ctx](const Row &r) -> QString {
        // DateFormats is rebuilt for every cell, so a language change applies at the next repaint.
        // Date and time both come from detected_at.
        const DateFormats f(ctx.lang.language());
        return f.shortDate(text(r, "detected_at")) + QLatin1Char(' ') + f.time(text(r, "detected_at"));
    });
    auto animal = TableColumn::keyed("th_animal", [](const Row &r) {
        const QString name = text(r, "animal_name");
        return name.isEmpty() ? QStringLiteral("—") : name;
    });
    animal.detail = [](const Row &r) { return text(r, "boucle_number"); };
    auto score = TableColumn::keyed("heatlive_score", [](const Row &r) -> QString {
        // heat_score is a 0–1 fraction: 0.734 gives lround(73.4) = 73, shown as "73%".
        return QString::number(std::lround(100 * r.value(QLatin1String("heat_score")).toDouble())) +
               QLatin1Char('%');
    });
    score.kind = CellKind::Badge;
    score.color = [](const Row &r) {
        return SemanticPalette::forTheme(Theme::current().name)
            .heatScore(heatScoreClass(r.value(QLatin1String("heat_score")).toDouble()));
    };
    auto confidence = TableColumn::keyed("heatlive_confidence", [&tr](const Row &r) {
        return tr(confidenceKey(heatConfidenceFromName(text(r, "confidence"))));
    });
    confidence.kind = CellKind::Badge;
    confidence.color = [](const Row &r) {
        return SemanticPalette::forTheme(Theme::current().name)
            .heatConfidence(heatConfidenceFromName(text(r, "confidence")));
    };
    auto duration = TableColumn::keyed("heatlive_duration", [&tr](const Row &r) -> QString {
        const QDateTime from = QDateTime::fromString(text(r, "detected_at"), Qt::ISODate);
        const QDateTime to = QDateTime::fromString(text(r, "ended_at"), Qt::ISODate);
        // A missing or unparsable timestamp on either side shows as ongoing.
        if (!from.isValid() || !to.isValid())
            return tr("heatlive_ongoing");
        // For example, 08:00 to 14:30 is 23400 s, which is 6.5 h and fills {h} as "6.5". A
        // negative span shows as "0.0".
        const double hours = double(from.secsTo(to)) / 3600.0;
        return tr("heatlive_hours")
            .replace(QLatin1String("{h}"), QString::number(std::max(0.0, hours), 'f', 1));
    });
    auto status =
        TableColumn::keyed("th_status", [&tr](const Row &r) { return tr(statusKey(text(r, "status"))); });
    status.kind = CellKind::Badge;
    status.color = [](const Row &r) {
        const QString s = text(r, "status");
        // DETECTED is red, CONFIRMED green, and every other status muted.
        return toneColor(s == QLatin1String("DETECTED")    ? Tone::Red
                         : s == QLatin1String("CONFIRMED") ? Tone::Green
                                                           : Tone::Muted,
                         Theme::current());
    };
    // The column list order is the table's column order. Each page request maps straight to limit
    // and offset on the heat event query.
    m_model = new RecordTableModel(
        {date, animal, score, confidence, duration, status},
        [&ctx](const PageRequest &page) -> Result<Rows> {
            HeatEventListOptions o;
            o.limit = page.limit;
            o.offset = page.offset;
            return ctx.store.heat.eventsList(o);
        },
        {}, this);
    m_model->setTranslator(&tr);
    setRecordModel(m_model);
    // Columns fit their contents and the last one stretches, so the table fills the card's width.
    horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    horizontalHeader()->setStretchLastSection(true);
}

void HeatHistoryTable::reload()
{
    m_model->reload();
}

} // namespace hestal::ui
