// Values sit on their labels' side: in Arabic a value starts at the right, under or beside its
// caption, whatever the script of its text; in French at the left. Positions are those of the
// drawn text, read from the labels' pixels.
#include "UiFixture.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>

using namespace hestal;
using namespace hestal::test;

namespace {

// The horizontal extent of what the label draws, in the window's coordinates.
QPair<int, int> inkSpan(QLabel *label)
{
    // Renders the label alone onto a transparent image of its own size. Any pixel with non-zero
    // alpha is therefore something the label drew.
    QImage image(label->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    label->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    int left = -1;
    int right = -1;
    // Scans column by column. The first inked pixel in a column sets left once, the first time any
    // column has ink, and moves right to that column; then the scan breaks to the next column.
    // Example: ink in columns 10..40 gives left 10 and right 40.
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qAlpha(image.pixel(x, y)) > 0) {
                if (left < 0)
                    left = x;
                right = x;
                break;
            }
    // Shifts both edges by the label's offset in the window, so labels in different containers can
    // be compared directly.
    const int origin = label->mapTo(label->window(), QPoint(0, 0)).x();
    return {origin + left, origin + right};
}

} // namespace

class TestRtlAlignment : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void valuesBesideTheirLabels_data();
    void valuesBesideTheirLabels();
};

// Each row names a route, an optional settings tab to open, and the object names of a caption and
// its value. All 12 pairs run once per language, which gives 24 rows.
void TestRtlAlignment::valuesBesideTheirLabels_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("value");
    // "under": the value starts where its label starts; "beside": the value follows its label
    // on the same line, close to it.
    QTest::addColumn<QString>("relation");
    for (const char *language : {"ar", "fr"}) {
        const QString lang = QString::fromLatin1(language);
        // Captures language by reference, so each row title carries the language of the current
        // pass, e.g. "ar profile name".
        auto row = [&](const char *name, const char *route, const char *tab, const char *label,
                       const char *value, const char *relation) {
            QTest::addRow("%s %s", language, name)
                << lang << QString::fromLatin1(route) << QString::fromLatin1(tab)
                << QString::fromLatin1(label) << QString::fromLatin1(value) << QString::fromLatin1(relation);
        };
        // The account status label acts as the caption for the name.
        row("profile name", "/settings", "profile", "profileStatus", "profileName", "under");
        row("profile last name", "/settings", "profile", "profileLastNameLabel", "profileLastName", "under");
        row("profile first name", "/settings", "profile", "profileFirstNameLabel", "profileFirstName",
            "under");
        row("profile phone", "/settings", "profile", "profilePhoneLabel", "profilePhone", "under");
        row("profile email", "/settings", "profile", "profileEmailLabel", "profileEmail", "under");
        row("about name", "/settings", "about", "aboutLabel0", "aboutValue0", "beside");
        row("about version", "/settings", "about", "aboutLabel1", "aboutValue1", "beside");
        row("about framework, fixed text", "/settings", "about", "aboutLabel2", "aboutValue2", "beside");
        // Sync rows have an empty tab, so no tab button is clicked and the screen is measured as
        // it opens.
        row("sync pending figure", "/sync", "", "figurePendingLabel", "figurePendingValue", "under");
        row("sync conflicts figure", "/sync", "", "figureConflictsLabel", "figureConflictsValue", "under");
        // Two value widgets share the conflicts caption, and each must align with it.
        row("sync conflicts line", "/sync", "", "figureConflictsLabel", "figureConflictsLine", "under");
        row("sync connection figure", "/sync", "", "figureConnectionLabel", "figureConnectionValue", "under");
    }
}

void TestRtlAlignment::valuesBesideTheirLabels()
{
    QFETCH(QString, language);
    QFETCH(QString, route);
    QFETCH(QString, tab);
    QFETCH(QString, label);
    QFETCH(QString, value);
    QFETCH(QString, relation);
    UiFixture f;
    // The name and profile hold Latin letters and digits, so in Arabic the values' script differs
    // from their captions' script.
    f.state.setUserName(QStringLiteral("Éleveur Démo"));
    f.state.setUserProfile({{QStringLiteral("phoneNumber"), QStringLiteral("0550000001")},
                            {QStringLiteral("email"), QStringLiteral("demo@example.dz")}});
    f.state.setLanguage(language);
    auto w = f.window(route);
    // A fixed size makes the pixel bounds below independent of the default window geometry.
    w->resize(1280, 800);
    if (!tab.isEmpty()) {
        FIND(QPushButton, tabButton, w.get(), QStringLiteral("settingsTab_") + tab);
        QTest::mouseClick(tabButton, Qt::LeftButton);
    }
    // Lets the tab switch and the relayout settle before any label is rendered and measured.
    QCoreApplication::processEvents();
    FIND(QLabel, labelWidget, w.get(), label);
    FIND(QLabel, valueWidget, w.get(), value);
    QVERIFY(labelWidget->isVisible() && valueWidget->isVisible());
    const auto [labelLeft, labelRight] = inkSpan(labelWidget);
    const auto [valueLeft, valueRight] = inkSpan(valueWidget);
    QVERIFY2(labelLeft >= 0 && valueLeft >= 0, "nothing drawn");
    // Only Arabic is right-to-left here, so French rows compare left edges.
    const bool rtl = language == QLatin1String("ar");
    const QString where = QStringLiteral("label %1..%2, value %3..%4")
                              .arg(labelLeft)
                              .arg(labelRight)
                              .arg(valueLeft)
                              .arg(valueRight);
    constexpr int kNear = 12;    // the same edge, give or take a margin or a bullet
    constexpr int kBeside = 200; // a label and the value in the next column
    // For "under", the value's leading edge must sit within kNear of the label's leading edge; in
    // Arabic that is the right edge. Example: label right 900 with value right 908 passes, and
    // value right 915 fails.
    if (relation == QLatin1String("under")) {
        QVERIFY2(rtl ? std::abs(valueRight - labelRight) <= kNear : std::abs(valueLeft - labelLeft) <= kNear,
                 qPrintable(where));
    } else {
        // For "beside", the gap runs from the label's trailing edge to the value's leading edge;
        // in Arabic the value lies to the left. Example: label 700..800 and value 540..680 give a
        // gap of 20, which passes. Overlapping spans give a gap of zero or less and fail.
        const int gap = rtl ? labelLeft - valueRight : valueLeft - labelRight;
        QVERIFY2(gap > 0 && gap <= kBeside, qPrintable(where));
    }
}

QTEST_MAIN(TestRtlAlignment)
#include "tst_rtl_alignment.moc"
