/*
 * Builds one collar's card and keeps it in step with the CollarEntry passed to update. The card
 * shows a title, a module line, a status pill, a breach banner and an error line, and, once a
 * frame exists, a readings panel with temperature, position, year, battery and solar rings, three
 * bar groups with their trends, and an optional raw payload. update stores the entry in m_last and
 * changes a widget only when its text, visibility or state differs. A language change runs
 * retranslate, which replays m_last through update with m_retranslating set, so that texts held by
 * the gauges are rebuilt. The stop button emits stopRequested with the card's key.
 */
#include "ui/monitor/CollarCard.h"

#include "core/i18n/LanguageState.h"
#include "ui/kit/Icons.h"
#include "ui/kit/Label.h"
#include "ui/kit/RingGauge.h"
#include "ui/kit/Theme.h"
#include "ui/kit/Tr.h"
#include "ui/kit/TrendLine.h"
#include "ui/kit/ValueBars.h"

#include <QDateTime>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace hestal::ui::monitor {

namespace {
constexpr int kIconSize = 18;

// Skips setText when the text is unchanged, so an identical frame does not touch the label.
void setTextIfChanged(QLabel *label, const QString &text)
{
    if (label->text() != text)
        label->setText(text);
}

// Visibility is judged relative to the parent, so a card that is itself hidden still tracks what
// its children should show; isVisible would read false for all of them and call setVisible every
// time.
void setVisibleIfChanged(QWidget *w, bool visible)
{
    if (w->isVisibleTo(w->parentWidget()) != visible)
        w->setVisible(visible);
}

// Maps the interface language to the locale used for the last-frame time; ar and en get their own
// locales, and any other code falls back to French (France).
QLocale interfaceLocale(const QString &language)
{
    if (language == QLatin1String("ar"))
        return QLocale(QLocale::Arabic, QLocale::Algeria);
    if (language == QLatin1String("en"))
        return QLocale(QLocale::English, QLocale::UnitedKingdom);
    return QLocale(QLocale::French, QLocale::France);
}

// Turns three readings into bars that share one scale; names and values must each hold three
// entries, and the value text always has two decimals, so -0.5 shows as -0.50.
QList<ValueBars::Bar> barsOf(const char *const names[3], const double values[3], double scale)
{
    QList<ValueBars::Bar> bars;
    for (int i = 0; i < 3; ++i) {
        ValueBars::Bar b;
        b.label = QString::fromLatin1(names[i]);
        b.value = values[i];
        b.max = scale;
        // Negative readings in amber; others in the accent (an invalid colour).
        if (values[i] < 0)
            b.color = levelColor(Level::Warning);
        b.valueText = QString::number(values[i], 'f', 2);
        bars << b;
    }
    return bars;
}
} // namespace

CollarCard::CollarCard(Tr &tr, const QString &key, QWidget *parent) : QFrame(parent), m_tr(tr), m_key(key)
{
    // The object name carries the key, so key 7 gives collarCard_7.
    setObjectName(QStringLiteral("collarCard_") + key);
    setProperty("collarCard", true);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(14, 12, 14, 12);
    v->setSpacing(8);

    auto *head = new QHBoxLayout;
    m_icon = makeLabel(this, QStringLiteral("collarIcon"));
    head->addWidget(m_icon, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    m_title = makeLabel(this, QStringLiteral("collarTitle"), QStringLiteral("heading"));
    titles->addWidget(m_title);
    auto *sub = new QHBoxLayout;
    m_subtitle = makeLabel(this, QStringLiteral("collarSubtitle"), QStringLiteral("muted"));
    sub->addWidget(m_subtitle);
    m_status = makeLabel(this, QStringLiteral("collarStatus"));
    m_status->setProperty("collarStatus", true);
    sub->addWidget(m_status);
    sub->addStretch(1);
    titles->addLayout(sub);
    head->addLayout(titles, 1);
    m_stop = new QPushButton(this);
    m_stop->setObjectName(QStringLiteral("collarStop"));
    m_stop->setFlat(true);
    tr.toolTip(m_stop, "iot_stop");
    // The lambda reads the key stored in the card, so the signal names the collar this card was
    // built for.
    connect(m_stop, &QPushButton::clicked, this, [this] { Q_EMIT stopRequested(m_key); });
    head->addWidget(m_stop, 0, Qt::AlignTop);
    v->addLayout(head);

    m_breachBanner = makeLabel(this, QStringLiteral("collarBreach"), QStringLiteral("error"));
    m_breachBanner->setWordWrap(true);
    tr.text(m_breachBanner, "iot_breach_card");
    // Until the first update, the banner, the error line and the readings are hidden and the
    // waiting text is shown, which matches an entry with no frame.
    m_breachBanner->hide();
    v->addWidget(m_breachBanner);
    m_error = makeLabel(this, QStringLiteral("collarError"), QStringLiteral("error"));
    m_error->setWordWrap(true);
    m_error->hide();
    v->addWidget(m_error);
    m_waiting = makeLabel(this, QStringLiteral("collarWaiting"), QStringLiteral("muted"));
    tr.text(m_waiting, "iot_waiting");
    v->addWidget(m_waiting);
    buildReadings();
    v->addWidget(m_readings);

    tr.bind(this, [this] { retranslate(); });
}

void CollarCard::buildReadings()
{
    // Every reading widget is a child of m_readings, so update can show or hide the whole panel
    // with one call.
    m_readings = new QWidget(this);
    m_readings->setObjectName(QStringLiteral("collarReadings"));
    m_readings->hide();
    auto *v = new QVBoxLayout(m_readings);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    m_lastFrame = makeLabel(m_readings, QStringLiteral("collarLastFrame"), QStringLiteral("muted"));
    v->addWidget(m_lastFrame);

    auto *figures = new QHBoxLayout;
    auto *tempBox = new QVBoxLayout;
    auto *tempRow = new QHBoxLayout;
    m_tempIcon = makeLabel(m_readings, QStringLiteral("collarTempIcon"));
    tempRow->addWidget(m_tempIcon);
    m_temp = makeLabel(m_readings, QStringLiteral("collarTemp"), QStringLiteral("figure"));
    tempRow->addWidget(m_temp);
    tempRow->addStretch(1);
    tempBox->addLayout(tempRow);
    m_position = makeLabel(m_readings, QStringLiteral("collarPosition"), QStringLiteral("muted"));
    tempBox->addWidget(m_position);
    m_year = makeLabel(m_readings, QStringLiteral("collarYear"), QStringLiteral("muted"));
    tempBox->addWidget(m_year);
    figures->addLayout(tempBox, 1);
    m_battery = new RingGauge(m_readings);
    m_battery->setObjectName(QStringLiteral("batteryGauge"));
    m_battery->setRange(0, kBatteryMax);
    // The battery ring's colour follows batteryLevel of its value, while the solar ring keeps one
    // fixed colour.
    m_battery->setColorFunction([](double v) { return levelColor(batteryLevel(v)); });
    figures->addWidget(m_battery);
    m_solar = new RingGauge(m_readings);
    m_solar->setObjectName(QStringLiteral("solarGauge"));
    m_solar->setRange(0, kSolarMax);
    m_solar->setColor(QColor(0x63, 0x66, 0xf1)); // indigo
    figures->addWidget(m_solar);
    v->addLayout(figures);

    // names give the object names (accelBars, gyroTrend and so on) and keys give the translated
    // group titles, by the same index as m_bars and m_trends.
    static const char *const names[3] = {"accel", "gyro", "angle"};
    static const char *const keys[3] = {"iot_accel", "iot_gyro", "iot_angles"};
    auto *groups = new QGridLayout;
    for (int i = 0; i < 3; ++i) {
        auto *title = makeLabel(m_readings, QStringLiteral("collarGroup_") + QLatin1String(names[i]),
                                QStringLiteral("muted"));
        m_tr.text(title, keys[i]);
        groups->addWidget(title, 0, i);
        m_bars[i] = new ValueBars(m_readings);
        m_bars[i]->setObjectName(QLatin1String(names[i]) + QStringLiteral("Bars"));
        groups->addWidget(m_bars[i], 1, i);
        m_trends[i] = new TrendLine(m_readings);
        m_trends[i]->setObjectName(QLatin1String(names[i]) + QStringLiteral("Trend"));
        // Each trend keeps at most CollarEntry::kHistory points.
        m_trends[i]->setMaxPoints(CollarEntry::kHistory);
        groups->addWidget(m_trends[i], 2, i);
        groups->setColumnStretch(i, 1);
    }
    v->addLayout(groups);

    m_dev = new QPushButton(QStringLiteral("{ }"), m_readings);
    m_dev->setObjectName(QStringLiteral("collarDevButton"));
    m_dev->setToolTip(QStringLiteral("Developer payload"));
    m_dev->setCheckable(true);
    m_dev->setFlat(true);
    v->addWidget(m_dev, 0, Qt::AlignLeading);
    m_payload = makeLabel(m_readings, QStringLiteral("collarPayload"), QStringLiteral("figure"));
    m_payload->setProperty("payload", true);
    m_payload->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The payload is forced left to right so that it keeps its layout under the Arabic interface.
    m_payload->setLayoutDirection(Qt::LeftToRight);
    m_payload->hide();
    v->addWidget(m_payload);
    // Toggling refreshes the payload from the last entry before showing it, so the text is current
    // when it opens; while it stays open, showFrame keeps it updated.
    connect(m_dev, &QPushButton::toggled, this, [this](bool on) {
        m_payload->setText(payloadText(m_last ? m_last->latest : std::nullopt));
        m_payload->setVisible(on);
    });
}

void CollarCard::update(const CollarEntry &entry)
{
    // m_last is stored first so that retranslate and the payload button can replay or read it.
    m_last = entry;
    // Without an animal name, the title is the translated template with {n} replaced by the
    // hardware id.
    setTextIfChanged(m_title, entry.animalName.isEmpty()
                                  ? m_tr("iot_cow_number").replace(QLatin1String("{n}"), entry.hardwareId)
                                  : entry.animalName);
    setTextIfChanged(m_subtitle, m_tr("iot_module").replace(QLatin1String("{n}"), entry.hardwareId) +
                                     QStringLiteral(" · ") + entry.comPort + QStringLiteral(" ·"));
    // Error outranks inactivity; only a change of state re-polishes the pill, which a style keyed
    // on the state property needs before it restyles.
    QString status = QStringLiteral("active");
    if (entry.status == CollarEntry::Status::Error)
        status = QStringLiteral("error");
    else if (!entry.active())
        status = QStringLiteral("connecting");
    if (status != m_statusName) {
        m_statusName = status;
        m_status->setProperty("state", status);
        Theme::repolish(m_status);
        refreshStatusText();
    }
    // !m_iconShown forces the first update to draw the icon and apply the breach styling even when
    // the breach flag has not changed.
    if (entry.breach != m_breach || !m_iconShown) {
        m_breach = entry.breach;
        setProperty("breach", m_breach);
        Theme::repolish(this);
        refreshIcon();
        setVisibleIfChanged(m_breachBanner, m_breach);
    }
    setVisibleIfChanged(m_error, !entry.error.isEmpty());
    if (!entry.error.isEmpty())
        setTextIfChanged(m_error, QStringLiteral("⚠ ") + m_tr("iot_error") + u' ' + entry.error);
    // Waiting and readings are exclusive: the waiting text shows until the entry has a latest
    // frame, and the readings show after that.
    setVisibleIfChanged(m_waiting, !entry.latest);
    setVisibleIfChanged(m_readings, entry.latest.has_value());
    if (entry.latest)
        showFrame(entry);
}

void CollarCard::showFrame(const CollarEntry &entry)
{
    const SensorFrame &f = *entry.latest;
    const QDateTime received = QDateTime::fromString(f.timestamp_reception, Qt::ISODate);
    // The time is formatted with the locale of the current interface language.
    const QLocale locale = interfaceLocale(m_tr.language().language());
    setTextIfChanged(m_lastFrame,
                     m_tr("iot_last_frame") + u' ' +
                         locale.toString(received.toLocalTime().time(), QStringLiteral("HH:mm:ss")));
    setTextIfChanged(m_temp, m_tr("iot_temp") + u' ' + QString::number(f.temperature, 'f', 1) +
                                 QStringLiteral(" °C"));
    const Level level = temperatureLevel(f.temperature);
    // The heart pixmap is rebuilt only when the temperature level changes, or when no pixmap has
    // been set yet.
    if (level != m_tempLevel || m_tempIcon->pixmap().isNull()) {
        m_tempLevel = level;
        m_tempIcon->setPixmap(Icons::pixmap(QStringLiteral("heart"), levelColor(level), kIconSize));
    }
    // A gauge is reset on a new value, while its texts are still empty, or during retranslation,
    // since the label under the ring comes from m_tr; a charge of 87.26 shows 87.3%.
    if (m_battery->value() != f.charge || m_battery->centreText().isEmpty() || m_retranslating) {
        m_battery->setValue(f.charge);
        m_battery->setTexts(QString::number(f.charge, 'f', 1) + QStringLiteral("%"), m_tr("iot_battery"));
    }
    if (m_solar->value() != f.pv || m_solar->centreText().isEmpty() || m_retranslating) {
        m_solar->setValue(f.pv);
        m_solar->setTexts(QString::number(f.pv, 'f', 1) + QStringLiteral("V"), m_tr("iot_solar"));
    }
    setTextIfChanged(m_position,
                     QStringLiteral("📍 %1, %2")
                         .arg(QString::number(f.latitude, 'f', 5), QString::number(f.longitude, 'f', 5)));
    setTextIfChanged(m_year, m_tr("iot_year") + u' ' + QString::number(f.year));

    static const char *const accel[3] = {"AX", "AY", "AZ"};
    static const char *const gyro[3] = {"GX", "GY", "GZ"};
    static const char *const angles[3] = {"ANX", "ANY", "ANZ"};
    const double a[3] = {f.ax, f.ay, f.az};
    const double g[3] = {f.gx, f.gy, f.gz};
    const double n[3] = {f.anx, f.any, f.anz};
    // Each group has its own scale constant, and the order accel, gyro, angles matches axes,
    // m_bars and m_trends.
    const QList<ValueBars::Bar> groups[3] = {barsOf(accel, a, kAccelScale), barsOf(gyro, g, kGyroScale),
                                             barsOf(angles, n, kAngleScale)};
    const Axes axes[3] = {Axes::Accel, Axes::Gyro, Axes::Angles};
    for (int i = 0; i < 3; ++i) {
        m_bars[i]->setBars(groups[i]);
        // With a single reading the trend shows its placeholder.
        m_trends[i]->setValues(entry.history.size() >= 2 ? magnitudes(entry.history, axes[i])
                                                         : QList<double>{});
    }
    // The payload is rewritten only while shown; the toggle refreshes it when it is opened again.
    if (m_payload->isVisible())
        setTextIfChanged(m_payload, payloadText(f));
}

void CollarCard::refreshStatusText()
{
    // An empty state name, which means no update has run yet, leaves the status text as it is.
    if (m_statusName == QLatin1String("error"))
        m_status->setText(QStringLiteral("● ") + m_tr("iot_error_state"));
    else if (m_statusName == QLatin1String("connecting"))
        m_status->setText(QStringLiteral("● ") + m_tr("iot_connecting"));
    else if (!m_statusName.isEmpty())
        m_status->setText(QStringLiteral("● ") + m_tr("iot_active"));
}

void CollarCard::retranslate()
{
    refreshStatusText();
    m_stop->setText(QStringLiteral("✕"));
    // m_retranslating blocks re-entry and makes showFrame rewrite gauge texts whose numbers did
    // not change; the plain labels need no flag, because their composed text differs in the new
    // language.
    if (m_last && !m_retranslating) {
        m_retranslating = true;
        update(*m_last);
        m_retranslating = false;
    }
}

void CollarCard::refreshIcon()
{
    // Marks the icon as drawn, so update stops forcing it and changeEvent knows there is a pixmap
    // to redo; a breach takes the alert icon in the alarm colour, otherwise the cow is drawn in
    // the theme accent.
    m_iconShown = true;
    m_icon->setPixmap(Icons::pixmap(m_breach ? QStringLiteral("alert") : QStringLiteral("cow"),
                                    m_breach ? levelColor(Level::Alarm) : Theme::current().accent,
                                    kIconSize));
}

// A palette change redraws the icon only after a first icon exists, so a change before any update
// does nothing.
void CollarCard::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    // The cow icon takes the theme's accent.
    if (event->type() == QEvent::PaletteChange && m_iconShown)
        refreshIcon();
}

} // namespace hestal::ui::monitor
