// The kit's input pieces: the filter drop-down, the debounced search box, the editor dialog and
// the date field, driven by keyboard and mouse as a user would.
#include "UiFixture.h"
#include "ui/kit/DateField.h"
#include "ui/kit/EditorDialog.h"
#include "ui/kit/FilterSelect.h"
#include "ui/kit/SearchBox.h"
#include "ui/kit/Tr.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

using namespace hestal;
using namespace hestal::test;
using ui::DateField;
using ui::EditorDialog;
using ui::EditorHook;
using ui::FilterSelect;
using ui::SearchBox;
using ui::SubmitOutcome;

// Drives the kit's input widgets through QTest the way a user would, with keys, mouse clicks and
// direct calls, and checks what each one reports back. Each test builds its own widget, so no
// state passes between slots, and each _data slot feeds rows to the test of the same name. Signal
// spies count reports, to prove both that a real change is announced exactly once and that typing
// back to the same value announces nothing. The helpers below find child buttons and labels by
// object name, and FarmEditor wraps an EditorDialog with one required and one optional field for
// the dialog tests.
class TestKitInput : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void searchReportsOnceWhenTypingStops();
    void searchBackToSettledTextReportsNothing_data();
    void searchBackToSettledTextReportsNothing();
    void searchClearButton_data();
    void searchClearButton();
    void searchIconsFollowDirection_data();
    void searchIconsFollowDirection();

    void filterOffersAllThenChoices();
    void filterSetValue_data();
    void filterSetValue();
    void filterKeyboardChoice();
    void filterNewOptions_data();
    void filterNewOptions();
    void filterTextsFollowLanguage();

    void editorErrorUnderFieldClearedOnEdit_data();
    void editorErrorUnderFieldClearedOnEdit();
    void editorSaveErrorBanner();
    void editorBusyWhileSubmitPending();
    void editorLateAnswerAfterCancelIsDropped();
    void editorKeyboard_data();
    void editorKeyboard();
    void editorHookPlaysTheUser();

    void dateShownLocallyStoredIso_data();
    void dateShownLocallyStoredIso();
    void dateRefusals_data();
    void dateRefusals();
    void dateCalendarPopup();
};

namespace {
// A short pause keeps the tests quick; waits of four times this long are used later to show that
// no report arrives after the expected one.
constexpr int kDebounceMs = 40;

// Returns null when the box has no child with that object name, so callers can tell a missing
// button from a hidden one.
QToolButton *sideButton(SearchBox &box, const char *name)
{
    return box.findChild<QToolButton *>(QLatin1String(name));
}

bool shown(QWidget *w)
{
    // A null widget counts as not shown, so a "not shown" check also passes when the child does
    // not exist at all.
    return w && w->isVisible();
}

QList<FilterSelect::Option> statuses()
{
    // The first string of each pair is the value that setValue and valueChanged use; the second is
    // the label shown in the list.
    return {{QStringLiteral("en_attente"), QStringLiteral("En attente")},
            {QStringLiteral("réussie"), QStringLiteral("Réussie")},
            {QStringLiteral("échouée"), QStringLiteral("Échouée")}};
}
} // namespace

// --- SearchBox -----------------------------------------------------------------------------------

void TestKitInput::searchReportsOnceWhenTypingStops()
{
    // Each test builds its own box with the short pause, so no timer is left running from an
    // earlier slot.
    SearchBox box(kDebounceMs);
    box.show();
    QSignalSpy spy(&box, &SearchBox::debouncedTextChanged);
    QTest::keyClicks(&box, QStringLiteral("vache"));

    // Typed, not settled: the spinner stands in for the search icon.
    QCOMPARE(spy.count(), 0);
    QVERIFY(box.isLagging());
    QVERIFY(shown(sideButton(box, "searchBoxSpinner")));
    QVERIFY(!shown(sideButton(box, "searchBoxIcon")));
    QVERIFY(shown(sideButton(box, "searchBoxClear")));

    // The 5000 ms limit only bounds a stuck test; the report is expected about kDebounceMs after
    // the last key.
    QVERIFY(spy.wait(5000));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("vache"));
    QCOMPARE(box.debouncedText(), QStringLiteral("vache"));
    QVERIFY(!shown(sideButton(box, "searchBoxSpinner")));
    QVERIFY(shown(sideButton(box, "searchBoxIcon")));

    // One report per pause, however many keys made it.
    QTest::qWait(kDebounceMs * 4);
    // After 160 ms more with no typing, the count is still 1: five keys gave one report, not five.
    QCOMPARE(spy.count(), 1);
}

// Each row types text and then erases it with the same number of Backspace presses, landing back
// on the settled text.
void TestKitInput::searchBackToSettledTextReportsNothing_data()
{
    QTest::addColumn<QString>("settled");
    QTest::addColumn<QString>("typed");
    QTest::newRow("typed then erased") << QString() << QStringLiteral("ab");
    QTest::newRow("one more letter taken back") << QStringLiteral("lait") << QStringLiteral("s");
}

void TestKitInput::searchBackToSettledTextReportsNothing()
{
    QFETCH(QString, settled);
    QFETCH(QString, typed);
    SearchBox box(kDebounceMs);
    box.show();
    box.setText(settled);
    // Return settles the text without waiting for the pause, so the spy below starts from a
    // settled state.
    QTest::keyClick(&box, Qt::Key_Return); // settles at once
    QCOMPARE(box.debouncedText(), settled);

    QSignalSpy spy(&box, &SearchBox::debouncedTextChanged);
    QTest::keyClicks(&box, typed);
    QVERIFY(box.isLagging());
    for (qsizetype i = 0; i < typed.size(); ++i)
        QTest::keyClick(&box, Qt::Key_Backspace);
    QCOMPARE(box.text(), settled);
    // Lagging must end the moment the text matches the settled text again, not when the timer runs
    // out.
    QVERIFY(!box.isLagging());
    QVERIFY(!shown(sideButton(box, "searchBoxSpinner")));
    QVERIFY(shown(sideButton(box, "searchBoxIcon")));
    QTest::qWait(kDebounceMs * 4);
    // The timer started by the typing must not fire a report either, even after four pauses.
    QCOMPARE(spy.count(), 0);
}

void TestKitInput::searchClearButton_data()
{
    QTest::addColumn<QString>("settled");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("reports");
    // With nothing typed after Return, the clear button only has the settled "vache" to wipe, and
    // that change must be reported.
    QTest::newRow("settled text") << QStringLiteral("vache") << QString() << true;
    QTest::newRow("typed over settled text") << QStringLiteral("vache") << QStringLiteral("s") << true;
    // The list was never filtered: clearing what was typed changes nothing to report.
    QTest::newRow("typed, never settled") << QString() << QStringLiteral("va") << false;
}

void TestKitInput::searchClearButton()
{
    QFETCH(QString, settled);
    QFETCH(QString, typed);
    QFETCH(bool, reports);
    SearchBox box(kDebounceMs);
    box.show();
    // An empty box offers no clear button.
    QVERIFY(!shown(sideButton(box, "searchBoxClear")));
    box.setText(settled);
    QTest::keyClick(&box, Qt::Key_Return);
    // An empty typed string sends no keys, which is how the first row leaves the box settled.
    QTest::keyClicks(&box, typed);

    QSignalSpy spy(&box, &SearchBox::debouncedTextChanged);
    QToolButton *clear = sideButton(box, "searchBoxClear");
    QVERIFY(shown(clear));
    QTest::mouseClick(clear, Qt::LeftButton);

    QCOMPARE(box.text(), QString());
    // The report must come at once, not after the pause. In the "typed, never settled" row the
    // settled text is already empty, so clearing changes nothing a listener saw.
    QCOMPARE(spy.count(), reports ? 1 : 0); // at once, not after the pause
    if (reports)
        QCOMPARE(spy.at(0).at(0).toString(), QString());
    QVERIFY(!shown(clear));
    QVERIFY(!shown(sideButton(box, "searchBoxSpinner")));
    QTest::qWait(kDebounceMs * 4);
    // Waiting four pauses shows the clear did not also leave a delayed report queued.
    QCOMPARE(spy.count(), reports ? 1 : 0);
}

void TestKitInput::searchIconsFollowDirection_data()
{
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::newRow("left to right") << Qt::LeftToRight;
    QTest::newRow("right to left") << Qt::RightToLeft;
}

void TestKitInput::searchIconsFollowDirection()
{
    QFETCH(Qt::LayoutDirection, direction);
    SearchBox box(kDebounceMs);
    box.setLayoutDirection(direction);
    // A fixed 300 px width gives a clear middle line, 150 px, to compare the button centres
    // against.
    box.resize(300, 36);
    // The text is set but never settled, so the box is lagging and the spinner sits on the icon
    // side.
    box.setText(QStringLiteral("x"));
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    const QToolButton *icon = sideButton(box, "searchBoxSpinner");
    const QToolButton *clear = sideButton(box, "searchBoxClear");
    QVERIFY(icon && clear);
    // The icon at the reading start, the clear button at the end.
    const bool iconLeft = icon->geometry().center().x() < box.width() / 2;
    const bool clearLeft = clear->geometry().center().x() < box.width() / 2;
    QCOMPARE(iconLeft, direction == Qt::LeftToRight);
    // In right-to-left mode both sides swap: icon on the right, clear button on the left.
    QCOMPARE(clearLeft, direction == Qt::RightToLeft);
}

// --- FilterSelect --------------------------------------------------------------------------------

void TestKitInput::filterOffersAllThenChoices()
{
    FilterSelect select;
    QSignalSpy spy(&select, &FilterSelect::valueChanged);
    select.setOptions(statuses());
    // Three options plus the "all" entry at index 0, so the second option "Réussie" sits at index
    // 2.
    QCOMPARE(select.count(), 4);
    QCOMPARE(select.itemText(0), QStringLiteral("Tous"));
    QCOMPARE(select.itemText(2), QStringLiteral("Réussie"));
    // values() lists only the real options, without the "all" entry.
    QCOMPARE(select.values(), (QStringList{QStringLiteral("en_attente"), QStringLiteral("réussie"),
                                           QStringLiteral("échouée")}));
    QCOMPARE(select.value(), QString());
    // With "all" chosen the value is empty and the "active" property is false; filling the list
    // emits nothing.
    QVERIFY(!select.property("active").toBool());
    QCOMPARE(spy.count(), 0);
    QCOMPARE(select.minimumWidth(), 150);

    select.setPlaceholder(QStringLiteral("Tous les statuts"));
    // The placeholder renames the "all" entry in place; the count stays at 4.
    QCOMPARE(select.itemText(0), QStringLiteral("Tous les statuts"));
    QCOMPARE(select.count(), 4);
}

void TestKitInput::filterSetValue_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("chosen");
    QTest::newRow("offered value") << QStringLiteral("échouée") << QStringLiteral("échouée");
    // A value that is not offered falls back to "all", so the chosen value is empty.
    QTest::newRow("value not offered") << QStringLiteral("inconnue") << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestKitInput::filterSetValue()
{
    QFETCH(QString, value);
    QFETCH(QString, chosen);
    FilterSelect select;
    select.setOptions(statuses());
    // Starting from "réussie" means every row is a real change, so each row expects exactly one
    // report.
    select.setValue(QStringLiteral("réussie"));
    QSignalSpy spy(&select, &FilterSelect::valueChanged);
    select.setValue(value);
    QCOMPARE(select.value(), chosen);
    QCOMPARE(select.property("active").toBool(), !chosen.isEmpty());
    QCOMPARE(spy.count(), 1);
    // The report carries the value actually chosen. For "inconnue" that is the empty string, not
    // the text passed in.
    QCOMPARE(spy.at(0).at(0).toString(), chosen);
    select.setValue(value); // the same again: no news
    // The second call changes nothing: "inconnue" maps to "" again and "" is already chosen, so no
    // second report.
    QCOMPARE(spy.count(), 1);
}

void TestKitInput::filterKeyboardChoice()
{
    FilterSelect select;
    select.setOptions(statuses());
    select.show();
    select.setFocus();
    QSignalSpy spy(&select, &FilterSelect::valueChanged);
    QTest::keyClick(&select, Qt::Key_Down);
    // Two Down presses walk index 0 → 1 ("en_attente") → 2 ("réussie"); each step is reported.
    QTest::keyClick(&select, Qt::Key_Down);
    QCOMPARE(select.value(), QStringLiteral("réussie"));
    QVERIFY(select.property("active").toBool());
    QTest::keyClick(&select, Qt::Key_Home);
    QCOMPARE(select.value(), QString());
    QVERIFY(!select.property("active").toBool());
    // Three reports: two Down presses and Home back to "all", the last one carrying the empty
    // value.
    QCOMPARE(spy.count(), 3);
    QCOMPARE(spy.last().at(0).toString(), QString());
}

void TestKitInput::filterNewOptions_data()
{
    QTest::addColumn<QStringList>("newValues");
    QTest::addColumn<QString>("kept");
    QTest::newRow("chosen value still offered")
        << QStringList{QStringLiteral("tarie"), QStringLiteral("réussie")} << QStringLiteral("réussie");
    QTest::newRow("chosen value gone") << QStringList{QStringLiteral("tarie")} << QString();
    QTest::newRow("no options left") << QStringList{} << QString();
}

void TestKitInput::filterNewOptions()
{
    QFETCH(QStringList, newValues);
    QFETCH(QString, kept);
    FilterSelect select;
    select.setOptions(statuses());
    select.setValue(QStringLiteral("réussie"));
    QSignalSpy spy(&select, &FilterSelect::valueChanged);
    QList<FilterSelect::Option> options;
    for (const QString &v : newValues)
        options.append({v, v.toUpper()});
    select.setOptions(options);
    // values() follows the new list exactly, including the empty list in the last row.
    QCOMPARE(select.values(), newValues);
    QCOMPARE(select.value(), kept);
    QCOMPARE(select.property("active").toBool(), !kept.isEmpty());
    // Dropping the chosen value is news for whoever filters on it; keeping it is not.
    QCOMPARE(spy.count(), kept.isEmpty() ? 1 : 0);
}

void TestKitInput::filterTextsFollowLanguage()
{
    UiFixture f;
    // The Tr is built on the fixture's language object, so a language change on f.lang reaches the
    // select.
    ui::Tr tr(f.lang, nullptr);
    FilterSelect select;
    select.setTranslatedOptions(tr, QStringLiteral("filter_all_statuses"),
                                {{QStringLiteral("en_attente"), QStringLiteral("result_pending")},
                                 {QStringLiteral("réussie"), QStringLiteral("result_success")}});
    // Before the switch the texts come out in French, as the expected strings show.
    QCOMPARE(select.itemText(0), QStringLiteral("Tous les statuts"));
    QCOMPARE(select.itemText(1), QStringLiteral("En attente"));
    select.setValue(QStringLiteral("réussie"));

    QSignalSpy spy(&select, &FilterSelect::valueChanged);
    f.lang.setLanguage(QStringLiteral("en"));
    // After switching to English each entry is renamed to the text for its key, both the "all"
    // entry and the options.
    QCOMPARE(select.itemText(0), f.lang.text(QStringLiteral("filter_all_statuses")));
    QCOMPARE(select.itemText(2), f.lang.text(QStringLiteral("result_success")));
    QVERIFY(select.itemText(0) != QStringLiteral("Tous les statuts"));
    QCOMPARE(select.value(), QStringLiteral("réussie"));
    // Renaming the entries leaves the chosen value alone and emits no valueChanged.
    QCOMPARE(spy.count(), 0);
}

// --- EditorDialog --------------------------------------------------------------------------------

namespace {
// The new-farm editor in small: a required name, an optional note.
struct FarmEditor {
    // Declared before name and note, so the dialog exists before the field widgets are created and
    // handed to it.
    EditorDialog dialog;
    QLineEdit *name = new QLineEdit;
    QLineEdit *note = new QLineEdit;
    // Counts how many times the submit callback set by validateName ran, so tests can tell a
    // refused submit from one that never reached the callback.
    int calls = 0;

    FarmEditor()
    {
        dialog.setTitle(QStringLiteral("Nouvel élevage"));
        dialog.setButtonTexts(QStringLiteral("Créer l'élevage"), QStringLiteral("Création..."),
                              QStringLiteral("Annuler"));
        dialog.addField(QStringLiteral("name"), QStringLiteral("Nom de l'élevage"), name, true);
        dialog.addField(QStringLiteral("note"), QStringLiteral("Note"), note);
    }
    void validateName()
    {
        dialog.onSubmit([this] {
            ++calls;
            // trimmed() makes a name of spaces only count as empty, which the keyboard test relies
            // on with "   ".
            if (name->text().trimmed().isEmpty()) {
                dialog.setFieldError(QStringLiteral("name"),
                                     QStringLiteral("Le nom de l'élevage est obligatoire."));
                // The failure carries no text: the refusal shows only under the name field, not as
                // a save banner.
                return SubmitOutcome::failure();
            }
            return SubmitOutcome::success();
        });
    }
};

QLabel *label(EditorDialog &d, const char *name)
{
    // Object names follow the patterns "<key>Required" and "<key>Error" for field labels and
    // "editorSaveError" for the banner; null means no such label.
    return d.findChild<QLabel *>(QLatin1String(name));
}
} // namespace

void TestKitInput::editorErrorUnderFieldClearedOnEdit_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("text") << QStringLiteral("text");
    QTest::newRow("choice") << QStringLiteral("choice");
    QTest::newRow("date") << QStringLiteral("date");
}

void TestKitInput::editorErrorUnderFieldClearedOnEdit()
{
    QFETCH(QString, kind);
    EditorDialog dialog;
    QWidget *field = nullptr;
    std::function<void()> edit;
    if (kind == QLatin1String("text")) {
        auto *e = new QLineEdit;
        field = e;
        // One typed letter is enough to count as an edit of the text field.
        edit = [e] { QTest::keyClicks(e, QStringLiteral("F")); };
    } else if (kind == QLatin1String("choice")) {
        auto *c = new QComboBox;
        c->addItems({QStringLiteral("Sélectionner"), QStringLiteral("Alger")});
        field = c;
        // Down moves the combo from the first item to "Alger", a change of index.
        edit = [c] { QTest::keyClick(c, Qt::Key_Down); };
    } else {
        auto *d = new DateField;
        d->setAllowEmpty(true);
        field = d;
        edit = [d] { // a day picked in the calendar
            d->openCalendar();
            auto *calendar = d->findChild<QCalendarWidget *>(QStringLiteral("dateFieldCalendar"));
            QVERIFY(calendar);
            // Emitting activated plays the user picking 15 March 2024 in the open calendar.
            Q_EMIT calendar->activated(QDate(2024, 3, 15));
        };
    }
    // Only field "f" is required; "other" is added so the test can check that the marker and the
    // error stay with "f".
    dialog.addField(QStringLiteral("f"), QStringLiteral("Champ"), field, true);
    dialog.addField(QStringLiteral("other"), QStringLiteral("Autre"), new QLineEdit);
    // The callback always refuses with an error under "f", so submit never closes the dialog here.
    dialog.onSubmit([&] {
        dialog.setFieldError(QStringLiteral("f"), QStringLiteral("Champ requis."));
        return SubmitOutcome::failure();
    });
    dialog.show();
    QVERIFY(shown(label(dialog, "fRequired")));
    // The optional field gets no required label at all: the lookup returns null rather than a
    // hidden label.
    QVERIFY(!label(dialog, "otherRequired"));

    dialog.submit();
    QVERIFY(dialog.isVisible());
    QLabel *error = label(dialog, "fError");
    QVERIFY(shown(error));
    QCOMPARE(error->text(), QStringLiteral("Champ requis."));
    QVERIFY(field->property("invalid").toBool());
    // A failure without text leaves the save banner hidden; only the field error shows.
    QVERIFY(!shown(label(dialog, "editorSaveError")));

    field->setFocus();
    edit();
    QVERIFY(!shown(error));
    // Editing the field clears the error text, hides its label and drops the "invalid" property,
    // for all three kinds of field.
    QCOMPARE(dialog.fieldError(QStringLiteral("f")), QString());
    QVERIFY(!field->property("invalid").toBool());
}

void TestKitInput::editorSaveErrorBanner()
{
    FarmEditor e;
    QString answer = QStringLiteral("UNIQUE constraint failed: elevages.code");
    e.dialog.onSubmit(
        [&] { return answer.isNull() ? SubmitOutcome::success() : SubmitOutcome::failure(answer); });
    e.dialog.show();
    e.name->setText(QStringLiteral(" Ferme de L'Espoir "));

    e.dialog.submit();
    QLabel *banner = label(e.dialog, "editorSaveError");
    QVERIFY(shown(banner));
    QCOMPARE(banner->text(), answer);
    QVERIFY(e.dialog.isVisible());
    // A refused save leaves the name as typed, spaces included: nothing is trimmed or cleared.
    QCOMPARE(e.name->text(), QStringLiteral(" Ferme de L'Espoir ")); // the data stays

    // A refusal without text leaves no stale banner from the previous try.
    answer = QString(QLatin1String(""));
    e.dialog.submit();
    QVERIFY(!shown(banner));
    QVERIFY(e.dialog.isVisible());

    // A default QString is null, so this submit succeeds and closes the dialog as Accepted.
    answer = QString();
    e.dialog.submit();
    QVERIFY(!e.dialog.isVisible());
    QCOMPARE(e.dialog.result(), int(QDialog::Accepted));
}

void TestKitInput::editorBusyWhileSubmitPending()
{
    FarmEditor e;
    QList<EditorDialog::SubmitDone> pending;
    // Each done callback is queued instead of being called, so the submit stays pending until the
    // test answers it.
    e.dialog.onSubmitAsync([&](EditorDialog::SubmitDone done) { pending.append(done); });
    e.dialog.show();
    QPushButton *submit = e.dialog.findChild<QPushButton *>(QStringLiteral("editorSubmit"));
    QVERIFY(submit);
    QCOMPARE(submit->text(), QStringLiteral("Créer l'élevage"));

    QTest::mouseClick(submit, Qt::LeftButton);
    // While the answer is pending the button shows the busy text from setButtonTexts and is
    // disabled.
    QCOMPARE(submit->text(), QStringLiteral("Création..."));
    QVERIFY(!submit->isEnabled());
    QVERIFY(e.dialog.isBusy());
    // Neither a second click nor Enter saves twice.
    QTest::mouseClick(submit, Qt::LeftButton);
    QTest::keyClick(e.name, Qt::Key_Return);
    e.dialog.submit();
    // Click, Enter and a direct submit() all reach a busy dialog, yet only the first request was
    // ever queued.
    QCOMPARE(pending.size(), 1);

    // Answering with a failure ends the busy state, restores the button and shows the error text.
    pending.takeFirst()(SubmitOutcome::failure(QStringLiteral("disk I/O error")));
    QCOMPARE(submit->text(), QStringLiteral("Créer l'élevage"));
    QVERIFY(submit->isEnabled());
    QCOMPARE(e.dialog.saveError(), QStringLiteral("disk I/O error"));
    QVERIFY(e.dialog.isVisible());

    QTest::mouseClick(submit, Qt::LeftButton);
    QCOMPARE(pending.size(), 1);
    // Starting a new submit clears the previous save error before any answer comes back.
    QCOMPARE(e.dialog.saveError(), QString()); // a new try starts clean
    pending.takeFirst()(SubmitOutcome::success());
    QVERIFY(!e.dialog.isVisible());
    QCOMPARE(e.dialog.result(), int(QDialog::Accepted));
}

void TestKitInput::editorLateAnswerAfterCancelIsDropped()
{
    // Declared outside the block so the callback outlives the dialog that handed it out.
    EditorDialog::SubmitDone late;
    {
        FarmEditor e;
        e.dialog.onSubmitAsync([&](EditorDialog::SubmitDone done) { late = done; });
        e.dialog.show();
        e.dialog.submit();
        // Escape cancels even while a submit is pending, and the dialog stops being busy at once.
        QTest::keyClick(e.name, Qt::Key_Escape);
        QVERIFY(!e.dialog.isVisible());
        QVERIFY(!e.dialog.isBusy());
        // A success arriving after the cancel must not turn the result into Accepted.
        late(SubmitOutcome::success());
        QCOMPARE(e.dialog.result(), int(QDialog::Rejected));
        QPushButton *submit = e.dialog.findChild<QPushButton *>(QStringLiteral("editorSubmit"));
        QVERIFY(submit && submit->isEnabled());
        QCOMPARE(submit->text(), QStringLiteral("Créer l'élevage"));
        // A fresh submit stores a new callback in late, from this dialog, just before the dialog
        // is destroyed.
        e.dialog.submit();
    }
    // Calling that callback after the dialog is gone must do nothing.
    late(SubmitOutcome::success()); // the dialog is gone: nothing to answer to
}

void TestKitInput::editorKeyboard_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("calls");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("open");
    QTest::newRow("Enter submits") << int(Qt::Key_Return) << QStringLiteral("Ferme") << 1
                                   << int(QDialog::Accepted) << false;
    QTest::newRow("Enter on keypad submits")
        << int(Qt::Key_Enter) << QStringLiteral("Ferme") << 1 << int(QDialog::Accepted) << false;
    QTest::newRow("Enter with a refused name stays")
        << int(Qt::Key_Return) << QStringLiteral("   ") << 1 << int(QDialog::Rejected) << true;
    QTest::newRow("Escape cancels") << int(Qt::Key_Escape) << QStringLiteral("Ferme") << 0
                                    << int(QDialog::Rejected) << false;
}

void TestKitInput::editorKeyboard()
{
    QFETCH(int, key);
    QFETCH(QString, name);
    QFETCH(int, calls);
    QFETCH(int, result);
    QFETCH(bool, open);
    FarmEditor e;
    e.validateName();
    e.dialog.show();
    e.name->setFocus();
    e.name->setText(name);
    // The key goes to the focused name field, as a user would press it while typing.
    QTest::keyClick(e.name, Qt::Key(key));
    QCOMPARE(e.calls, calls);
    QCOMPARE(e.dialog.isVisible(), open);
    QCOMPARE(e.dialog.result(), result);
    // The error under the name shows only in the refused row, the one case where the dialog stays
    // open.
    QCOMPARE(shown(label(e.dialog, "nameError")), open);
}

void TestKitInput::editorHookPlaysTheUser()
{
    EditorHook hook;
    // Answers are used in order, one for each dialog that run() opens; this first one types a name
    // and submits with Return.
    hook.answerNext([](EditorDialog &d) {
        QVERIFY(d.isVisible());
        auto *name = qobject_cast<QLineEdit *>(d.field(QStringLiteral("name")));
        QVERIFY(name);
        QTest::keyClicks(name, QStringLiteral("Ferme du Lac"));
        QTest::keyClick(name, Qt::Key_Return);
    });
    hook.answerNext([](EditorDialog &d) { d.submit(); }); // refused name: left open, so cancelled
    {
        FarmEditor e;
        e.validateName();
        // run() returns once the hook's answer has closed the dialog; Return with a valid name
        // accepts it.
        QCOMPARE(e.dialog.run(), int(QDialog::Accepted));
        QCOMPARE(e.name->text(), QStringLiteral("Ferme du Lac"));
    }
    {
        FarmEditor e;
        e.validateName();
        QCOMPARE(e.dialog.run(), int(QDialog::Rejected));
        // The hook's submit reached validateName once and was refused; the dialog was left open,
        // so run() reports Rejected.
        QCOMPARE(e.calls, 1);
    }
    {
        FarmEditor e;
        // No answer is left for this third dialog, so it is cancelled with a warning naming its
        // title.
        QTest::ignoreMessage(QtWarningMsg, "Unexpected editor cancelled: Nouvel élevage");
        QCOMPARE(e.dialog.run(), int(QDialog::Rejected));
    }
    // The hook records every dialog it saw, the unanswered one included.
    QCOMPARE(hook.shown().size(), 3);
    QCOMPARE(hook.shown().first(), QStringLiteral("Nouvel élevage"));
}

// --- DateField -----------------------------------------------------------------------------------

void TestKitInput::dateShownLocallyStoredIso_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("shownFor20240315");
    QTest::addColumn<QString>("typedFor20231102");
    QTest::newRow("fr") << QStringLiteral("fr") << QStringLiteral("15/03/2024")
                        << QStringLiteral("02/11/2023");
    QTest::newRow("en") << QStringLiteral("en") << QStringLiteral("15/03/2024")
                        << QStringLiteral("02/11/2023");
    // Arabic shows day and month without a leading zero and with extra marks, as the expected
    // string spells out.
    QTest::newRow("ar") << QStringLiteral("ar") << QStringLiteral("15\u200f/3\u200f/2024")
                        << QStringLiteral("2/11/2023");
    // Typing the ISO form itself is understood in every language.
    QTest::newRow("fr, ISO typed") << QStringLiteral("fr") << QStringLiteral("15/03/2024")
                                   << QStringLiteral("2023-11-02");
}

void TestKitInput::dateShownLocallyStoredIso()
{
    QFETCH(QString, language);
    QFETCH(QString, shownFor20240315);
    QFETCH(QString, typedFor20231102);
    DateField field;
    field.setLanguage(language);
    field.show();
    QSignalSpy spy(&field, &DateField::valueChanged);
    // The field starts empty, so setting the first date counts as one change.
    QVERIFY(field.setValue(QStringLiteral("2024-03-15")));
    QCOMPARE(field.value(), QStringLiteral("2024-03-15"));
    QCOMPARE(field.lineEdit()->text(), shownFor20240315);
    QCOMPARE(spy.count(), 1);

    // selectAll makes the typed text replace the shown date instead of being added to it.
    field.lineEdit()->selectAll();
    QTest::keyClicks(field.lineEdit(), typedFor20231102);
    QTest::keyClick(field.lineEdit(), Qt::Key_Return);
    QCOMPARE(field.value(), QStringLiteral("2023-11-02"));
    // After Return the text is reformatted to the local display of the new date, whatever form was
    // typed.
    QCOMPARE(field.lineEdit()->text(), field.displayText(QDate(2023, 11, 2)));
    // The stored value stays in ISO form whatever the language.
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.last().at(0).toString(), QStringLiteral("2023-11-02"));
}

void TestKitInput::dateRefusals_data()
{
    QTest::addColumn<bool>("typed");
    QTest::addColumn<bool>("allowEmpty");
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("accepted");
    // Bounds 2024-01-01 … 2024-12-31, starting value 2024-06-01.
    for (const bool typed : {false, true}) {
        const char *how = typed ? "typed: " : "set: ";
        const auto row = [&](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(QLatin1String(how) + QLatin1String(name)));
        };
        row("inside") << typed << false << QStringLiteral("2024-07-14") << true;
        row("first day") << typed << false << QStringLiteral("2024-01-01") << true;
        row("last day") << typed << false << QStringLiteral("2024-12-31") << true;
        row("day before") << typed << false << QStringLiteral("2023-12-31") << false;
        row("day after") << typed << false << QStringLiteral("2025-01-01") << false;
        // February 2024 has 29 days, so the 30th is not a real date even though it lies inside the
        // bounds.
        row("no such day") << typed << false << QStringLiteral("2024-02-30") << false;
        row("not a date") << typed << false << QStringLiteral("demain") << false;
        // An empty input passes only when empty is allowed; otherwise it is refused like any bad
        // date.
        row("empty, allowed") << typed << true << QString() << true;
        row("empty, required") << typed << false << QString() << false;
    }
}

void TestKitInput::dateRefusals()
{
    QFETCH(bool, typed);
    QFETCH(bool, allowEmpty);
    QFETCH(QString, input);
    QFETCH(bool, accepted);
    DateField field;
    field.setAllowEmpty(allowEmpty);
    field.setMinimumDate(QDate(2024, 1, 1));
    field.setMaximumDate(QDate(2024, 12, 31));
    QVERIFY(field.setValue(QStringLiteral("2024-06-01")));
    field.show();
    QSignalSpy spy(&field, &DateField::valueChanged);
    if (typed) {
        field.lineEdit()->selectAll();
        if (input.isEmpty())
            QTest::keyClick(field.lineEdit(), Qt::Key_Delete);
        else
            QTest::keyClicks(field.lineEdit(), input);
        QTest::keyClick(field.lineEdit(), Qt::Key_Return);
    } else {
        // setValue returns whether the value was taken, which must match the row.
        QCOMPARE(field.setValue(input), accepted);
    }
    // A refused input leaves the starting value. For example "typed: day before" types 2023-12-31,
    // below the minimum, so the value stays 2024-06-01 and no signal fires.
    const QString expected = accepted ? input : QStringLiteral("2024-06-01");
    QCOMPARE(field.value(), expected);
    // For an accepted empty input, fromString gives an invalid QDate, and the line must show
    // whatever displayText gives for it.
    QCOMPARE(field.lineEdit()->text(), field.displayText(QDate::fromString(expected, Qt::ISODate)));
    QCOMPARE(spy.count(), accepted ? 1 : 0);
}

void TestKitInput::dateCalendarPopup()
{
    QWidget host;
    // The field takes its direction from this host, so the popup check below sees the inherited
    // right-to-left layout.
    host.setLayoutDirection(Qt::RightToLeft);
    auto *field = new DateField(&host);
    field->setLanguage(QStringLiteral("ar"));
    field->setMinimumDate(QDate(2024, 1, 1));
    field->setMaximumDate(QDate(2024, 12, 31));
    QVERIFY(field->setValue(QStringLiteral("2024-05-20")));
    host.show();
    field->lineEdit()->setFocus();
    // Alt+Down in the line edit opens the calendar popup.
    QTest::keyClick(field->lineEdit(), Qt::Key_Down, Qt::AltModifier);

    auto *popup = field->findChild<QFrame *>(QStringLiteral("dateFieldPopup"));
    auto *calendar = field->findChild<QCalendarWidget *>(QStringLiteral("dateFieldCalendar"));
    QVERIFY(shown(popup) && calendar);
    QCOMPARE(popup->layoutDirection(), Qt::RightToLeft);
    QCOMPARE(calendar->selectedDate(), QDate(2024, 5, 20));
    QCOMPARE(calendar->minimumDate(), QDate(2024, 1, 1));
    QCOMPARE(calendar->maximumDate(), QDate(2024, 12, 31));
    // The calendar carries the field's selected date, its bounds and the Arabic locale set on the
    // field.
    QCOMPARE(calendar->locale().language(), QLocale::Arabic);

    // Selecting the date before emitting activated keeps the calendar's own state matching the
    // pick.
    calendar->setSelectedDate(QDate(2024, 8, 3));
    Q_EMIT calendar->activated(QDate(2024, 8, 3));
    QVERIFY(!popup->isVisible());
    // Picking a day closes the popup and stores the day in ISO form.
    QCOMPARE(field->value(), QStringLiteral("2024-08-03"));
}

// Creates the application and runs every private slot of TestKitInput in declaration order, each
// _data slot feeding the rows of its test.
QTEST_MAIN(TestKitInput)
#include "tst_kit_input.moc"
