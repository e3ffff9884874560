// The semantic palette: every state the core names has a colour in both themes; the light theme
// shows the house colour itself, the dark one a counterpart readable as text on the dark card and
// on the tint of itself that chips and calendar entries lie on; states that look different in
// light still look different in dark.
#include "ui/kit/SemanticPalette.h"
#include "ui/kit/Theme.h"

#include <QtTest>
#include <cmath>
#include <functional>

using namespace hestal;
using namespace Qt::StringLiterals;
using ui::SemanticPalette;
using Pick = std::function<QColor(const SemanticPalette &)>;

// Registers the picker type so that QTest data columns can carry one per row.
Q_DECLARE_METATYPE(Pick)

namespace {

// One named state: its group, a picker that reads its colour from a given palette, and the
// expected light colour in the lowercase #rrggbb form that QColor::name returns.
struct Swatch {
    QString name;
    QString group;
    Pick pick;
    QString light;
};

// Each helper lambda captures its enum value by copy inside the picker, so the picker stays valid
// after this function returns. The list itself is captured by reference only while it is being
// built.
QList<Swatch> swatches()
{
    using cycles::CyclePhase;
    using cycles::DimBand;
    using cycles::LactationStage;
    QList<Swatch> all;
    const auto phase = [&](const QString &name, CyclePhase p, const QString &hex) {
        all.append({name, u"cycle phase"_s, [p](const SemanticPalette &s) { return s.cyclePhase(p); }, hex});
    };
    phase(u"imminent calving"_s, CyclePhase::ImminentCalving, u"#16a34a"_s);
    phase(u"dry-off"_s, CyclePhase::DryOff, u"#0891b2"_s);
    phase(u"pregnancy confirmed"_s, CyclePhase::PregnancyConfirmed, u"#7c3aed"_s);
    phase(u"pregnancy check"_s, CyclePhase::PregnancyCheck, u"#9333ea"_s);
    phase(u"ready for insemination"_s, CyclePhase::ReadyForInsemination, u"#ea580c"_s);
    phase(u"post-partum"_s, CyclePhase::PostPartum, u"#ca8a04"_s);
    phase(u"breeding"_s, CyclePhase::Breeding, u"#2563eb"_s);

    const auto dim = [&](const QString &name, DimBand b, const QString &hex) {
        all.append({name, u"days in milk"_s, [b](const SemanticPalette &s) { return s.daysInMilk(b); }, hex});
    };
    dim(u"normal"_s, DimBand::Normal, u"#16a34a"_s);
    dim(u"long"_s, DimBand::Long, u"#d97706"_s);
    dim(u"overdue"_s, DimBand::Overdue, u"#dc2626"_s);

    const auto stage = [&](const QString &name, LactationStage st, const QString &hex) {
        all.append({name, u"lactation stage"_s,
                    [st](const SemanticPalette &s) { return s.lactationStage(st); }, hex});
    };
    stage(u"early"_s, LactationStage::Early, u"#10b981"_s);
    stage(u"mid"_s, LactationStage::Mid, u"#3b82f6"_s);
    stage(u"late"_s, LactationStage::Late, u"#f59e0b"_s);
    stage(u"unknown"_s, LactationStage::Unknown, u"#9ca3af"_s);

    const auto score = [&](const QString &name, HeatScoreClass c, const QString &hex) {
        all.append({name, u"heat score"_s, [c](const SemanticPalette &s) { return s.heatScore(c); }, hex});
    };
    score(u"high"_s, HeatScoreClass::High, u"#ef4444"_s);
    score(u"moderate"_s, HeatScoreClass::Moderate, u"#f59e0b"_s);
    score(u"low"_s, HeatScoreClass::Low, u"#10b981"_s);

    const auto confidence = [&](const QString &name, HeatConfidence c, const QString &hex) {
        all.append(
            {name, u"heat confidence"_s, [c](const SemanticPalette &s) { return s.heatConfidence(c); }, hex});
    };
    confidence(u"high"_s, HeatConfidence::High, u"#ef4444"_s);
    confidence(u"medium"_s, HeatConfidence::Medium, u"#f59e0b"_s);
    confidence(u"low"_s, HeatConfidence::Low, u"#6b7280"_s);

    const auto event = [&](const QString &name, CalendarEventKind k, const QString &hex) {
        all.append(
            {name, u"calendar event"_s, [k](const SemanticPalette &s) { return s.calendarEvent(k); }, hex});
    };
    event(u"insemination"_s, CalendarEventKind::Insemination, u"#3b82f6"_s);
    event(u"predicted dry-off"_s, CalendarEventKind::PredictedDryOff, u"#6b7280"_s);
    event(u"predicted calving"_s, CalendarEventKind::PredictedCalving, u"#22c55e"_s);
    event(u"predicted heat"_s, CalendarEventKind::PredictedHeat, u"#ec4899"_s);
    event(u"predicted pregnancy check"_s, CalendarEventKind::PredictedPregnancyCheck, u"#f97316"_s);
    event(u"recorded calving"_s, CalendarEventKind::RecordedCalving, u"#166534"_s);
    // Shares its light colour string with predicted heat, so the distinctness test does not
    // require the two to differ in dark.
    event(u"first heat after calving"_s, CalendarEventKind::PredictedHeatAfterCalving, u"#ec4899"_s);
    event(u"alert"_s, CalendarEventKind::Alert, u"#ef4444"_s);
    return all;
}

// WCAG 2 contrast ratio.
double luminance(const QColor &c)
{
    // Linearises an sRGB channel in 0..1. Small values scale linearly and the rest follow the
    // power curve. The weighted sum is the relative luminance, from 0 for black to 1 for white.
    const auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    // The lighter luminance goes over the darker one, each offset by 0.05, so the ratio runs from
    // 1 to 21. White on black gives (1 + 0.05) / (0 + 0.05) = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// `c` laid over `background` at `opacity`.
QColor tint(const QColor &c, const QColor &background, double opacity)
{
    // Blends each channel, weighting the foreground by opacity and the background by the rest.
    // Example: 1.0 over 0.0 at opacity 0.12 gives 0.12.
    const auto mix = [&](double f, double b) { return f * opacity + b * (1 - opacity); };
    return QColor::fromRgbF(float(mix(c.redF(), background.redF())),
                            float(mix(c.greenF(), background.greenF())),
                            float(mix(c.blueF(), background.blueF())));
}

} // namespace

class TestSemanticPalette : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void eachStateInBothThemes_data();
    void eachStateInBothThemes();
    void distinctStatesStayDistinctInDark();
    void themeNames();
};

void TestSemanticPalette::eachStateInBothThemes_data()
{
    QTest::addColumn<Pick>("pick");
    QTest::addColumn<QString>("light");
    // Row titles join group and name because names such as high and low repeat across groups.
    for (const Swatch &s : swatches())
        QTest::newRow(qPrintable(s.group + u": "_s + s.name)) << s.pick << s.light;
}

void TestSemanticPalette::eachStateInBothThemes()
{
    QFETCH(Pick, pick);
    QFETCH(QString, light);
    const QColor inLight = pick(SemanticPalette(SemanticPalette::Shade::Light));
    const QColor inDark = pick(SemanticPalette(SemanticPalette::Shade::Dark));
    QVERIFY(inLight.isValid());
    QVERIFY(inDark.isValid());
    // The light shade must give exactly the expected colour, compared through its hex name.
    QCOMPARE(inLight.name(), light);

    // The dark colour must reach 4.5:1 both against the dark theme's surface and against a 12%
    // tint of itself laid on that surface.
    const QColor card = ui::Theme::palette(u"dark"_s).surface;
    const double onCard = contrast(inDark, card);
    const double onTint = contrast(inDark, tint(inDark, card, 0.12));
    QVERIFY2(onCard >= 4.5, qPrintable(u"%1 on the dark card: %2:1"_s.arg(inDark.name()).arg(onCard)));
    QVERIFY2(onTint >= 4.5, qPrintable(u"%1 on its own tint: %2:1"_s.arg(inDark.name()).arg(onTint)));
}

// Checks every ordered pair within a group, so each pair is checked twice. A state is never
// compared with itself, because its light colour equals its own. Pairs that share a light colour
// are skipped.
void TestSemanticPalette::distinctStatesStayDistinctInDark()
{
    const QList<Swatch> all = swatches();
    const SemanticPalette dark(SemanticPalette::Shade::Dark);
    for (const Swatch &a : all)
        for (const Swatch &b : all)
            if (a.group == b.group && a.light != b.light)
                QVERIFY2(a.pick(dark) != b.pick(dark),
                         qPrintable(u"%1: %2 and %3 look the same in dark"_s.arg(a.group, a.name, b.name)));
}

void TestSemanticPalette::themeNames()
{
    // Maps a theme name to a shade; only the two named themes and an empty name are checked.
    QCOMPARE(SemanticPalette::forTheme(u"light"_s).shade(), SemanticPalette::Shade::Light);
    QCOMPARE(SemanticPalette::forTheme(u"dark"_s).shade(), SemanticPalette::Shade::Dark);
    // The dark theme is the default: any name the theme code would not know gets it too.
    QCOMPARE(SemanticPalette::forTheme(QString()).shade(), SemanticPalette::Shade::Dark);
}

QTEST_MAIN(TestSemanticPalette)
#include "tst_semantic_palette.moc"
