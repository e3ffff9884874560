// Display pieces of the kit: readable tones on both themes, figure cards, cards, filter chips,
// tabs, empty states and placeholders.
#include "ui/kit/Badge.h"
#include "ui/kit/Card.h"
#include "ui/kit/EmptyState.h"
#include "ui/kit/FigureCard.h"
#include "ui/kit/FilterChipRow.h"
#include "ui/kit/Placeholder.h"
#include "ui/kit/StatusChip.h"
#include "ui/kit/TabStrip.h"
#include "ui/kit/Theme.h"
#include "ui/kit/Tone.h"

#include "UiFixture.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

using namespace hestal;
using namespace hestal::ui;

// Registering Tone with the meta-type system lets it be a QTest data column and be read with
// QFETCH.
Q_DECLARE_METATYPE(hestal::ui::Tone)

class TestKitDisplay : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // cleanup runs after each test function and puts the dark theme back, because several tests
    // apply light.
    void cleanup() { Theme::apply(QStringLiteral("dark")); }
    void chipTextReadable_data();
    void chipTextReadable();
    void badgeTextReadable_data();
    void badgeTextReadable();
    void figureCardFollowsTheme();
    void figureCardPicture_data();
    void figureCardPicture();
    void cardHeaderOnlyWhenAsked();
    void filterChipsRemove();
    void tabKeys_data();
    void tabKeys();
    void tabCounts();
    void emptyStateAndPlaceholders();
};

// Seven colours in two themes give fourteen rows, each named by its theme and colour.
void TestKitDisplay::chipTextReadable_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QColor>("color");
    for (const char *theme : {"dark", "light"}) {
        // The fixed colours of meaning, and a dark and a pale one that read badly as they are.
        for (const char *c : {colors::success, colors::failure, colors::pending, colors::gold, colors::teal,
                              "#1e3a8a", "#fde68a"})
            QTest::addRow("%s %s", theme, c) << QString::fromLatin1(theme) << QColor(QLatin1String(c));
    }
}

void TestKitDisplay::chipTextReadable()
{
    QFETCH(QString, theme);
    QFETCH(QColor, color);
    Theme::apply(theme);
    StatusChip chip;
    chip.setColor(color);
    // The chip's background is modelled as its colour blended at 0.12 with the window colour. The
    // chip's text must reach a 4.5:1 contrast ratio against it, the WCAG threshold for normal
    // text.
    const QColor background = blend(color, 0.12, Theme::current().window);
    QVERIFY2(contrastRatio(chip.textColor(), background) >= 4.5,
             qPrintable(QStringLiteral("%1 on %2: %3")
                            .arg(chip.textColor().name(), background.name())
                            .arg(contrastRatio(chip.textColor(), background))));
    QCOMPARE(chip.color(), color); // the dot keeps the colour itself
}

void TestKitDisplay::badgeTextReadable_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<Tone>("tone");
    for (const char *theme : {"dark", "light"})
        for (Tone t : {Tone::Green, Tone::Gold, Tone::Blue, Tone::Red, Tone::Muted})
            QTest::addRow("%s %d", theme, int(t)) << QString::fromLatin1(theme) << t;
}

// Five tones in two themes. Each tone must read at 4.5:1 straight on the surface, and the colour
// readableOn picks must read at 4.5:1 on the tone blended at 0.18 with the surface.
void TestKitDisplay::badgeTextReadable()
{
    QFETCH(QString, theme);
    QFETCH(Tone, tone);
    Theme::apply(theme);
    const Palette &p = Theme::current();
    const QColor base = toneColor(tone, p);
    // Figures are drawn in the tone itself on the card.
    QVERIFY2(contrastRatio(base, p.surface) >= 4.5, qPrintable(base.name()));
    const QColor behind = blend(base, 0.18, p.surface);
    QVERIFY(contrastRatio(readableOn(base, behind), behind) >= 4.5);
}

void TestKitDisplay::figureCardFollowsTheme()
{
    Theme::apply(QStringLiteral("dark"));
    FigureCard card(QStringLiteral("figure"), {});
    card.setTone(Tone::Red);
    card.setValue(QStringLiteral("12"));
    card.ensurePolished();
    FIND(QLabel, value, &card, QStringLiteral("figureValue"));
    value->ensurePolished();
    // The value label's WindowText colour is expected to be the tone's colour in the active theme.
    QCOMPARE(value->palette().color(QPalette::WindowText),
             toneColor(Tone::Red, Theme::palette(QStringLiteral("dark"))));
    // A theme switch restyles the open card, no rebuild.
    Theme::apply(QStringLiteral("light"));
    // processEvents lets the theme change reach the open card before it is polished again.
    QCoreApplication::processEvents();
    value->ensurePolished();
    QCOMPARE(value->palette().color(QPalette::WindowText),
             toneColor(Tone::Red, Theme::palette(QStringLiteral("light"))));
    // A tone change applies at once: no event processing or polishing happens before the check.
    card.setTone(Tone::Blue);
    QCOMPARE(value->palette().color(QPalette::WindowText),
             toneColor(Tone::Blue, Theme::palette(QStringLiteral("light"))));
}

// Only an existing resource is drawn. A missing file and an empty path both leave the card without
// a picture.
void TestKitDisplay::figureCardPicture_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<bool>("drawn");
    QTest::newRow("svg in the resources") << ":/ui/icons/dashboard.svg" << true;
    QTest::newRow("missing file") << ":/images/cards/no-such-picture.svg" << false;
    QTest::newRow("none") << "" << false;
}

void TestKitDisplay::figureCardPicture()
{
    QFETCH(QString, picture);
    FigureCard card(QStringLiteral("figure"), picture);
    card.resize(240, 120);
    QTEST(card.hasPicture(), "drawn");
    QVERIFY(!card.grab().isNull()); // painting a card without its picture is fine
}

void TestKitDisplay::cardHeaderOnlyWhenAsked()
{
    // A card with no title or link asked for has no header widget at all.
    Card plain(QStringLiteral("plain"));
    QVERIFY(!plain.findChild<QWidget *>(QStringLiteral("cardHeader")));

    Card card(QStringLiteral("withLink"));
    card.title()->setText(QStringLiteral("Animaux"));
    // Setting the title alone does not make the link. link() makes it on first use and returns the
    // same button afterwards.
    QVERIFY(!card.findChild<QPushButton *>(QStringLiteral("cardLink")));
    card.link()->setText(QStringLiteral("Voir tout"));
    QCOMPARE(card.link(), card.link()); // made once
    QSignalSpy clicked(&card, &Card::linkClicked);
    card.show();
    QTest::mouseClick(card.link(), Qt::LeftButton);
    QCOMPARE(clicked.size(), 1);
}

void TestKitDisplay::filterChipsRemove()
{
    // The row stays hidden while it has no chips, and setChips({}) hides it again.
    FilterChipRow row(QStringLiteral("filters"));
    QVERIFY(row.isHidden());
    row.setChips({{QStringLiteral("wilaya"), QStringLiteral("Alger")},
                  {QStringLiteral("breed"), QStringLiteral("Holstein")},
                  {QStringLiteral("status"), QStringLiteral("Gestante")}});
    row.show();
    QSignalSpy removed(&row, &FilterChipRow::removed);
    FIND(QToolButton, breed, &row, QStringLiteral("filterChip_breed"));
    // A chip's text is its label, two spaces and a cross sign. A click emits removed with the key
    // and drops that chip, keeping the others in order.
    QCOMPARE(breed->text(), QStringLiteral("Holstein  \u2715"));
    QTest::mouseClick(breed, Qt::LeftButton);
    QCOMPARE(removed.size(), 1);
    QCOMPARE(removed.at(0).at(0).toString(), QStringLiteral("breed"));
    QCOMPARE(row.keys(), (QStringList{QStringLiteral("wilaya"), QStringLiteral("status")}));

    // From the keyboard.
    FIND(QToolButton, status, &row, QStringLiteral("filterChip_status"));
    // StrongFocus lets the chip take focus by Tab or click, so Space can remove it from the
    // keyboard.
    QCOMPARE(status->focusPolicy(), Qt::StrongFocus);
    status->setFocus();
    QTest::keyClick(status, Qt::Key_Space);
    QCOMPARE(removed.size(), 2);
    QCOMPARE(removed.at(1).at(0).toString(), QStringLiteral("status"));

    row.setChips({});
    QVERIFY(row.isHidden());
}

void TestKitDisplay::tabKeys_data()
{
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("to");
    const auto ltr = Qt::LeftToRight, rtl = Qt::RightToLeft;
    // Arrows follow the layout direction, so Left moves on in right to left. At either end the
    // current tab stays the same rather than wrapping, while Home and End jump to the first and
    // last tabs.
    QTest::newRow("right moves on") << ltr << "all" << int(Qt::Key_Right) << "active";
    QTest::newRow("left moves back") << ltr << "active" << int(Qt::Key_Left) << "all";
    QTest::newRow("left at the first stays") << ltr << "all" << int(Qt::Key_Left) << "all";
    QTest::newRow("right at the last stays") << ltr << "done" << int(Qt::Key_Right) << "done";
    QTest::newRow("end") << ltr << "all" << int(Qt::Key_End) << "done";
    QTest::newRow("home") << ltr << "done" << int(Qt::Key_Home) << "all";
    QTest::newRow("rtl: left moves on") << rtl << "all" << int(Qt::Key_Left) << "active";
    QTest::newRow("rtl: right moves back") << rtl << "active" << int(Qt::Key_Right) << "all";
}

void TestKitDisplay::tabKeys()
{
    QFETCH(Qt::LayoutDirection, direction);
    QFETCH(QString, from);
    QFETCH(int, key);
    TabStrip tabs(QStringLiteral("tabs"));
    tabs.setLayoutDirection(direction);
    for (const char *k : {"all", "active", "done"})
        tabs.addTab(QLatin1String(k))->setText(QLatin1String(k));
    tabs.show();
    tabs.activateWindow();
    // The window must be active for setFocus and the key click to reach the tab button.
    QVERIFY(QTest::qWaitForWindowActive(&tabs));
    tabs.setCurrent(from);
    QSignalSpy changed(&tabs, &TabStrip::currentChanged);
    FIND(QPushButton, start, &tabs, QStringLiteral("tab_") + from);
    start->setFocus();
    QTest::keyClick(start, Qt::Key(key));
    QTEST(tabs.current(), "to");
    QFETCH(QString, to);
    // currentChanged is emitted once when the tab changes and not at all when it stays. Focus and
    // the active property move to the new tab.
    QCOMPARE(changed.size(), to == from ? 0 : 1);
    FIND(QPushButton, target, &tabs, QStringLiteral("tab_") + to);
    QVERIFY(target->hasFocus());
    QVERIFY(target->property("active").toBool());
    QCOMPARE(start->property("active").toBool(), to == from);
}

void TestKitDisplay::tabCounts()
{
    TabStrip tabs(QStringLiteral("tabs"));
    tabs.addTab(QStringLiteral("all"));
    tabs.addTab(QStringLiteral("late"));
    QCOMPARE(tabs.current(), QStringLiteral("all")); // the first tab is current
    tabs.show();
    // The count bubble stays hidden until a count is set. A count of 0 still shows "0", and
    // nullopt hides the bubble again.
    FIND(QLabel, bubble, &tabs, QStringLiteral("tabCount_late"));
    QVERIFY(!bubble->isVisible());
    tabs.setCount(QStringLiteral("late"), 0);
    QVERIFY(bubble->isVisible());
    QCOMPARE(bubble->text(), QStringLiteral("0"));
    tabs.setCount(QStringLiteral("late"), std::nullopt);
    QVERIFY(!bubble->isVisible());
    QSignalSpy changed(&tabs, &TabStrip::currentChanged);
    FIND(QPushButton, late, &tabs, QStringLiteral("tab_late"));
    QTest::mouseClick(late, Qt::LeftButton);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("late"));
}

void TestKitDisplay::emptyStateAndPlaceholders()
{
    // A missing picture hides the picture label. The action button does not exist until action()
    // is first called, and clicking it then emits actionClicked.
    EmptyState missing(QStringLiteral("empty"), QStringLiteral(":/ui/pictures/no-such.svg"));
    missing.show();
    FIND(QLabel, picture, &missing, QStringLiteral("emptyPicture"));
    QVERIFY(!picture->isVisible());
    QVERIFY(!missing.findChild<QPushButton *>(QStringLiteral("emptyAction")));
    QSignalSpy action(&missing, &EmptyState::actionClicked);
    missing.action()->setText(QStringLiteral("Ajouter"));
    QTest::mouseClick(missing.action(), Qt::LeftButton);
    QCOMPARE(action.size(), 1);

    EmptyState drawn(QStringLiteral("empty"), QStringLiteral(":/ui/icons/dashboard.svg"));
    drawn.show();
    FIND(QLabel, drawnPicture, &drawn, QStringLiteral("emptyPicture"));
    QVERIFY(drawnPicture->isVisible());

    // The placeholders are held in unique_ptr so the test deletes them. The counts check that the
    // number asked for equals the number of child rows or cards named for their kind.
    std::unique_ptr<QWidget> rows(Placeholder::rows(5, QStringLiteral("loading")));
    QCOMPARE(rows->findChildren<QWidget *>(QStringLiteral("placeholderRow")).size(), 5);
    std::unique_ptr<QWidget> cards(Placeholder::cards(4, QStringLiteral("loadingCards")));
    QCOMPARE(cards->findChildren<QWidget *>(QStringLiteral("placeholderCard")).size(), 4);
}

QTEST_MAIN(TestKitDisplay)
#include "tst_kit_display.moc"
