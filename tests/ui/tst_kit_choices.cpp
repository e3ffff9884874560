// Choice chips (one chosen, toggling back to "all", counts), the searchable choice over a long
// list, and the share bar's parts (proportions, minimum width, direction, tooltips).
#include "UiFixture.h"
#include "ui/kit/ChoiceChips.h"
#include "ui/kit/SearchableChoice.h"
#include "ui/kit/ShareBar.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

using namespace hestal;
using namespace hestal::ui;

class TestKitChoices : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void chipsChooseAndToggle_data();
    void chipsChooseAndToggle();
    void chipsCounts();
    void searchableChoice();
    void shareBarParts_data();
    void shareBarParts();
};

// "toggles" says whether a second click on the chosen chip returns to "all". That return is a
// second choice, so the expected signal count goes from 1 to 2.
void TestKitChoices::chipsChooseAndToggle_data()
{
    QTest::addColumn<bool>("toggles");
    QTest::addColumn<QString>("afterSecondClick");
    QTest::addColumn<int>("signals");
    QTest::newRow("stays chosen") << false << "morning" << 1;
    QTest::newRow("second click goes back to all") << true << "all" << 2;
}

void TestKitChoices::chipsChooseAndToggle()
{
    QFETCH(bool, toggles);
    ChoiceChips chips(QStringLiteral("sessions"));
    chips.setToggles(toggles);
    for (const char *key : {"all", "morning", "evening"})
        chips.addChip(QString::fromLatin1(key));
    chips.show();
    // Before any click, the first chip added is current.
    QCOMPARE(chips.current(), QStringLiteral("all"));
    QSignalSpy chosen(&chips, &ChoiceChips::chosen);
    // Each chip is a button named "choiceChip_" followed by its key, which is how the test reaches
    // it.
    auto *morning = chips.findChild<QPushButton *>(QStringLiteral("choiceChip_morning"));
    QVERIFY(morning);
    QTest::mouseClick(morning, Qt::LeftButton);
    QCOMPARE(chips.current(), QStringLiteral("morning"));
    QVERIFY(morning->property("active").toBool());
    QTest::mouseClick(morning, Qt::LeftButton);
    QTEST(chips.current(), "afterSecondClick");
    QTEST(int(chosen.size()), "signals");
    // The active property must follow the current key: still set when the chip stays chosen,
    // cleared when it toggled back.
    QCOMPARE(morning->property("active").toBool(), chips.current() == QLatin1String("morning"));
    // Keyboard: Space on a focused chip chooses it.
    auto *evening = chips.findChild<QPushButton *>(QStringLiteral("choiceChip_evening"));
    evening->setFocus();
    QTest::keyClick(evening, Qt::Key_Space);
    QCOMPARE(chips.current(), QStringLiteral("evening"));
    // Set from code: no signal.
    const qsizetype before = chosen.size();
    chips.setCurrent(QStringLiteral("all"));
    QCOMPARE(chosen.size(), before);
    QCOMPARE(chips.current(), QStringLiteral("all"));
}

// A chip's text is its label, then two spaces and the count when there is one. A new label keeps
// the count, and nullopt removes it.
void TestKitChoices::chipsCounts()
{
    ChoiceChips chips(QStringLiteral("stages"));
    chips.addChip(QStringLiteral("all"));
    chips.setLabel(QStringLiteral("all"), QStringLiteral("Toutes"));
    QCOMPARE(chips.text(QStringLiteral("all")), QStringLiteral("Toutes"));
    chips.setCount(QStringLiteral("all"), 12);
    QCOMPARE(chips.text(QStringLiteral("all")), QStringLiteral("Toutes  12"));
    chips.setLabel(QStringLiteral("all"), QStringLiteral("All"));
    QCOMPARE(chips.text(QStringLiteral("all")), QStringLiteral("All  12"));
    chips.setCount(QStringLiteral("all"), std::nullopt);
    QCOMPARE(chips.text(QStringLiteral("all")), QStringLiteral("All"));
}

void TestKitChoices::searchableChoice()
{
    SearchableChoice choice;
    QList<SearchableChoice::Item> items;
    // Tags are zero-padded to five digits, so the generated ones run from 00000 to 02999. Only the
    // appended last entry contains "77777", which makes exactly one completion expected.
    for (int i = 0; i < 3000; ++i)
        items.append({QStringLiteral("id%1").arg(i),
                      QStringLiteral("Vache %1 (DZ-%2)").arg(i).arg(i, 5, 10, QLatin1Char('0'))});
    items.append({QStringLiteral("lola"), QStringLiteral("Lola (DZ-77777)")});
    choice.setItems(QStringLiteral("— Sélectionner un animal —"), items);
    choice.show();
    // 3001 items are given but 3002 entries are counted, so the placeholder is counted as an entry
    // too. With nothing chosen, the id is empty and the placeholder text is shown.
    QCOMPARE(choice.count(), 3002);
    QCOMPARE(choice.currentId(), QString());
    QCOMPARE(choice.currentText(), QStringLiteral("— Sélectionner un animal —"));
    QSignalSpy changed(&choice, &SearchableChoice::currentIdChanged);
    // Typing part of a tag proposes the entries that contain it, the last one of the list too.
    choice.activateWindow();
    // The window must be active before typing, or the key clicks may not reach the combo and the
    // completer popup would not open.
    QVERIFY(QTest::qWaitForWindowActive(&choice));
    choice.setFocus();
    QTest::keyClicks(&choice, QStringLiteral("77777"));
    QCOMPARE(choice.lineEdit()->text(), QStringLiteral("77777"));
    QCompleter *completer = choice.completer();
    QCOMPARE(completer->completionCount(), 1);
    QCOMPARE(completer->currentCompletion(), QStringLiteral("Lola (DZ-77777)"));
    QVERIFY(completer->popup()->isVisible());
    // Down selects the only completion in the popup, and Return accepts it, which sets the id.
    QTest::keyClick(completer->popup(), Qt::Key_Down);
    QTest::keyClick(completer->popup(), Qt::Key_Return);
    QCOMPARE(choice.currentId(), QStringLiteral("lola"));
    QVERIFY(!changed.isEmpty());
    // Typed text that names nothing does not stay: the choice is shown again.
    choice.lineEdit()->setText(QStringLiteral("zzz"));
    // setText does not emit editingFinished, so it is emitted by hand to run the check that puts
    // back the chosen entry's text.
    Q_EMIT choice.lineEdit()->editingFinished();
    QCOMPARE(choice.currentText(), QStringLiteral("Lola (DZ-77777)"));
    QCOMPARE(choice.currentId(), QStringLiteral("lola"));
    // A new list keeps the choice while it is offered, and drops it when it is not.
    choice.setItems(QStringLiteral("—"), {{QStringLiteral("lola"), QStringLiteral("Lola")}});
    QCOMPARE(choice.currentId(), QStringLiteral("lola"));
    changed.clear();
    choice.setItems(QStringLiteral("—"), {{QStringLiteral("x"), QStringLiteral("X")}});
    QCOMPARE(choice.currentId(), QString());
    QCOMPARE(changed.size(), 1);
    QVERIFY(!choice.setCurrentId(QStringLiteral("missing")));
    QVERIFY(choice.setCurrentId(QStringLiteral("x")));
}

// The bar is 200 wide and the values sum to 4, so 1 gets 50 and 3 gets 150. The zero part in
// between has width 0. Mirrored, the first part starts at 150. For 1 of 1000 the share would be
// 0.2 px, so it is raised to 4 and the other part shrinks to 196, starting at 4.
void TestKitChoices::shareBarParts_data()
{
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<bool>("rightToLeft");
    QTest::addColumn<QList<double>>("lefts");
    QTest::addColumn<QList<double>>("widths");
    // 200 px; the part at 0 has no rect (width 0).
    QTest::newRow("proportional") << QList<double>{1, 0, 3} << false << QList<double>{0, 0, 50}
                                  << QList<double>{50, 0, 150};
    QTest::newRow("mirrored") << QList<double>{1, 0, 3} << true << QList<double>{150, 0, 0}
                              << QList<double>{50, 0, 150};
    // 1 of 1000 would be 0.2 px: it gets the minimum 4 px, taken from the other part.
    QTest::newRow("minimum width") << QList<double>{1, 999} << false << QList<double>{0, 4}
                                   << QList<double>{4, 196};
    QTest::newRow("nothing") << QList<double>{0, 0} << false << QList<double>{0, 0} << QList<double>{0, 0};
}

void TestKitChoices::shareBarParts()
{
    QFETCH(QList<double>, values);
    QFETCH(bool, rightToLeft);
    QFETCH(QList<double>, lefts);
    QFETCH(QList<double>, widths);
    ShareBar bar;
    QList<ShareBar::Part> parts;
    for (double v : values)
        parts.append({v, Qt::red, QStringLiteral("x")});
    bar.setParts(parts);
    // The height of 8 is passed but not checked. The left edge is only compared for parts with a
    // width, since a zero-width part has no meaningful position.
    const QList<QRectF> rects = bar.partRects(200, 8, rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    QCOMPARE(rects.size(), values.size());
    for (int i = 0; i < rects.size(); ++i) {
        QCOMPARE(rects.at(i).width(), widths.at(i));
        if (widths.at(i) > 0)
            QCOMPARE(rects.at(i).left(), lefts.at(i));
    }
}

QTEST_MAIN(TestKitChoices)
#include "tst_kit_choices.moc"
