// The animal detail's edit and exit dialogs: what they show, what they write, how a failed write
// keeps them open, and where an exit leaves the animal.
#include "AnimalDetailHelpers.h"
#include "UiFixture.h"
#include "ui/animals/AnimalEditDialog.h"
#include "ui/animals/AnimalExitDialog.h"
#include "ui/animals/AnimalWizard.h"
#include "ui/animals/AnimalsScreen.h"
#include "ui/dashboard/DashboardScreen.h"
#include "ui/kit/DateField.h"
#include "ui/kit/FigureCard.h"
#include "ui/kit/RecordTableModel.h"
#include "ui/kit/SearchableChoice.h"
#include "ui/kit/StatusChip.h"
#include "ui/kit/Tr.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

using namespace hestal;
using namespace hestal::test;

// Each slot opens its own UiFixture, so no test sees rows or windows left by another. Dialogs are
// answered through EditorHook callbacks, which run while the dialog is open.
class TestAnimalDetailDialogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void editDialogShowsTheAnimal();
    void animalWithoutStatusKeepsNone();
    void emptiedFieldsKeepStoredValues_data();
    void emptiedFieldsKeepStoredValues();
    void savedEditReplacesShownAnimal();
    void failedEditStaysOpen();
    void exitDialog();
    void failedExitStaysOpen();
    void exitedAnimalLeavesHerd();
};

namespace {
// A complete female record. The edit tests read every field of it back from the dialog. The exit
// tests strip fields from it or give it a sibling animal.
QJsonObject yasmine()
{
    return {{QStringLiteral("name"), QStringLiteral("Yasmine")},
            {QStringLiteral("boucle_number"), QStringLiteral("DZ-0012-2024")},
            {QStringLiteral("sex"), QStringLiteral("femelle")},
            {QStringLiteral("race"), QStringLiteral("Holstein")},
            {QStringLiteral("status"), QStringLiteral("pregnant")},
            {QStringLiteral("birth_date"), QStringLiteral("2021-04-12")}};
}

// The column name is pasted into the SQL text and only the id is bound as ?1, so callers pass
// fixed column names only. A NULL column comes back as an empty string, which is why the NULL
// checks query scalar() directly.
QString stored(UiFixture &f, const QString &id, const char *column)
{
    return f.database.db()
        .scalar(QStringLiteral("SELECT %1 FROM animals WHERE id = ?1").arg(QLatin1String(column)), {id})
        .toString();
}

// Collects every item's display text in order, so a whole combo box can be compared with one
// QCOMPARE.
QStringList boxTexts(const QComboBox *box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

// Submits and waits for the write's answer.
void submitAndWait(ui::EditorDialog &dialog)
{
    dialog.submit();
    // The write finishes after submit() returns, so this polls until the dialog leaves its busy
    // state. Only then are its visibility, error text or the database meaningful.
    QTRY_VERIFY(!dialog.isBusy());
}
} // namespace

void TestAnimalDetailDialogs::editDialogShowsTheAnimal()
{
    UiFixture f;
    DetailPage page = openDetail(f, addAnimal(f, yasmine()));
    QVERIFY(page.screen);
    ui::EditorHook hook;
    // The checks run inside the callback because the dialog exists only while it is shown. Once
    // the click below returns, there is nothing left to inspect.
    hook.answerNext([](ui::EditorDialog &d) {
        auto &dialog = static_cast<ui::AnimalEditDialog &>(d);
        QCOMPARE(labelText(&dialog, QStringLiteral("editorTitle")), QStringLiteral("Modifier l'animal"));
        QCOMPARE(labelText(&dialog, QStringLiteral("animalEditSubtitle")), QStringLiteral("Yasmine"));
        QCOMPARE(dialog.nameEdit()->text(), QStringLiteral("Yasmine"));
        QCOMPARE(dialog.nameEdit()->placeholderText(), QStringLiteral("ex: Yasmine"));
        QCOMPARE(dialog.tagEdit()->text(), QStringLiteral("DZ-0012-2024"));
        QCOMPARE(dialog.tagEdit()->placeholderText(), QStringLiteral("ex: DZ-0012-2024"));
        QCOMPARE(boxTexts(dialog.raceBox()), texts({"Holstein", "Montbéliarde", "Fleckvieh", "Normande",
                                                    "Croisée", "Brune", "Locale", "Autre"}));
        QCOMPARE(dialog.raceBox()->currentText(), QStringLiteral("Holstein"));
        QCOMPARE(
            boxTexts(dialog.statusBox()),
            texts({"Veau / Velle", "Génisse", "Prête à l'IA", "En insémination", "Vérification gestation",
                   "Gestante", "Post-partum", "Tarie", "Infertile", "Récidiviste", "Avortement", "Autre",
                   "Active", "Gestante (anc.)", "Tarie (anc.)", "Malade"}));
        // The status box shows French labels but carries the stored code as item data. That is why
        // the stored value is read with currentData and not currentText.
        QCOMPARE(dialog.statusBox()->currentData().toString(), QStringLiteral("pregnant"));
        QCOMPARE(dialog.birthField()->value(), QStringLiteral("2021-04-12"));
        QCOMPARE(dialog.submitButton()->text(), QStringLiteral("Enregistrer"));
        QCOMPARE(dialog.cancelButton()->text(), QStringLiteral("Annuler"));
    });
    FIND(QPushButton, edit, page.screen, QStringLiteral("animalDetailEdit"));
    QCOMPARE(edit->text(), QStringLiteral("Modifier"));
    QTest::mouseClick(edit, Qt::LeftButton);
    // shown() lists the title of every dialog the hook answered. Exactly one entry proves that one
    // click opened exactly one edit dialog.
    QCOMPARE(hook.shown(), QStringList{QStringLiteral("Modifier l'animal")});
}

void TestAnimalDetailDialogs::animalWithoutStatusKeepsNone()
{
    UiFixture f;
    const QString id = addAnimal(f, yasmine());
    // The status is cleared with raw SQL after creation, so the record really holds NULL and not
    // an empty string.
    f.database.db().execute(QStringLiteral("UPDATE animals SET status = NULL WHERE id = ?1"), {id});
    DetailPage page = openDetail(f, id);
    QVERIFY(page.screen);
    ui::EditorHook hook;
    hook.answerNext([](ui::EditorDialog &d) {
        auto &dialog = static_cast<ui::AnimalEditDialog &>(d);
        // Index 0 with an empty text means the box holds a blank entry for a missing status. The
        // full list checked in editDialogShowsTheAnimal has no such entry.
        QCOMPARE(dialog.statusBox()->currentIndex(), 0);
        QCOMPARE(dialog.statusBox()->currentText(), QString());
        dialog.nameEdit()->setText(QStringLiteral("Yasmine II"));
        // Only the name changes, so saving must not turn the blank entry into some real status.
        submitAndWait(d);
    });
    page.screen->openEdit();
    QCOMPARE(stored(f, id, "name"), QStringLiteral("Yasmine II"));
    QVERIFY(
        f.database.db().scalar(QStringLiteral("SELECT status FROM animals WHERE id = ?1"), {id}).isNull());
    FIND(ui::StatusChip, status, page.screen, QStringLiteral("animalDetailStatus"));
    // With no stored status, the detail chip falls back to a dash.
    QCOMPARE(status->text(), QStringLiteral("—"));
}

void TestAnimalDetailDialogs::emptiedFieldsKeepStoredValues_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("storedName");
    QTest::addColumn<QString>("storedTag");
    // The tag is left as stored, so only the emptied name is tested. The stored name must stay
    // "Yasmine" instead of becoming empty.
    QTest::newRow("name emptied") << ""
                                  << "DZ-0012-2024"
                                  << "Yasmine"
                                  << "DZ-0012-2024";
    // Whitespace-only input counts as empty for both fields, so both stored values survive.
    QTest::newRow("blank name and tag") << "   "
                                        << " "
                                        << "Yasmine"
                                        << "DZ-0012-2024";
    // Non-blank input is trimmed before it is written, for example "  Nour " is stored as "Nour"
    // and "  DZ-99 " as "DZ-99".
    QTest::newRow("trimmed") << "  Nour "
                             << "  DZ-99 "
                             << "Nour"
                             << "DZ-99";
}

void TestAnimalDetailDialogs::emptiedFieldsKeepStoredValues()
{
    QFETCH(QString, name);
    QFETCH(QString, tag);
    QFETCH(QString, storedName);
    QFETCH(QString, storedTag);
    UiFixture f;
    const QString id = addAnimal(f, yasmine());
    DetailPage page = openDetail(f, id);
    QVERIFY(page.screen);
    ui::EditorHook hook;
    hook.answerNext([&](ui::EditorDialog &d) {
        auto &dialog = static_cast<ui::AnimalEditDialog &>(d);
        dialog.nameEdit()->setText(name);
        dialog.tagEdit()->setText(tag);
        submitAndWait(d);
        // A save that keeps the old values still counts as a success, so the dialog closes.
        QVERIFY(!d.isVisible());
    });
    page.screen->openEdit();
    QCOMPARE(stored(f, id, "name"), storedName);
    QCOMPARE(stored(f, id, "boucle_number"), storedTag);
    // Race and status were not touched in the dialog. Checking them guards against a save that
    // rewrites untouched columns.
    QCOMPARE(stored(f, id, "race"), QStringLiteral("Holstein"));
    QCOMPARE(stored(f, id, "status"), QStringLiteral("pregnant"));
}

void TestAnimalDetailDialogs::savedEditReplacesShownAnimal()
{
    UiFixture f;
    const QString id = addAnimal(f, yasmine());
    DetailPage page = openDetail(f, id);
    QVERIFY(page.screen);
    ui::EditorHook hook;
    hook.answerNext([](ui::EditorDialog &d) {
        auto &dialog = static_cast<ui::AnimalEditDialog &>(d);
        dialog.nameEdit()->setText(QStringLiteral("Nour"));
        dialog.statusBox()->setCurrentIndex(dialog.statusBox()->findData(QStringLiteral("repeat_breeder")));
        dialog.raceBox()->setCurrentIndex(dialog.raceBox()->findText(QStringLiteral("Normande")));
        QVERIFY(dialog.birthField()->setValue(QStringLiteral("2021-09-02")));
        d.submit();
        // While the write is pending, the submit button shows a progress label and is disabled, so
        // a second submit cannot start. The busy state is checked before waiting.
        QCOMPARE(d.submitButton()->text(), QStringLiteral(" Mise à jour…"));
        QVERIFY(!d.submitButton()->isEnabled());
        QTRY_VERIFY(!d.isBusy());
    });
    page.screen->openEdit();
    QCOMPARE(stored(f, id, "status"), QStringLiteral("repeat_breeder"));
    QCOMPARE(stored(f, id, "race"), QStringLiteral("Normande"));
    QCOMPARE(stored(f, id, "birth_date"), QStringLiteral("2021-09-02"));
    // Both the title and the name label must follow the edit. This shows the page reloads the
    // animal after saving, not just the one field.
    QCOMPARE(labelText(page.screen, QStringLiteral("animalDetailTitle")), QStringLiteral("Nour"));
    QCOMPARE(labelText(page.screen, QStringLiteral("animalDetailName")), QStringLiteral("Nour"));
    QCOMPARE(labelText(page.screen, QStringLiteral("animalDetailValue_race")), QStringLiteral("Normande"));
    // The age is recomputed from the new birth date 2021-09-02 against the fixture's current date.
    QCOMPARE(labelText(page.screen, QStringLiteral("animalDetailValue_age")), QStringLiteral("2 ans 6 mois"));
    FIND(QFrame, banner, page.screen, QStringLiteral("animalDetailBanner"));
    QVERIFY(banner->isVisible());
    // Choosing the status repeat_breeder raises a banner marked critical through a dynamic
    // property, which the stylesheet can key on.
    QVERIFY(banner->property("critical").toBool());
    QCOMPARE(labelText(banner, QStringLiteral("animalDetailBannerText")),
             QStringLiteral("Bilan de fertilité — plus de 3 IA sans gestation."));
}

void TestAnimalDetailDialogs::failedEditStaysOpen()
{
    UiFixture f;
    const QString id = addAnimal(f, yasmine());
    DetailPage page = openDetail(f, id);
    QVERIFY(page.screen);
    // From here on, animal writes fail. The callback expects the error text to contain "disque
    // plein".
    failAnimalWrites(f);
    ui::EditorHook hook;
    bool stayedOpen = false;
    // A QVERIFY failing inside the lambda only leaves the lambda. The flag carries the visibility
    // result out, so the test body checks it again after openEdit returns.
    hook.answerNext([&](ui::EditorDialog &d) {
        auto &dialog = static_cast<ui::AnimalEditDialog &>(d);
        dialog.nameEdit()->setText(QStringLiteral("Nour"));
        submitAndWait(d);
        stayedOpen = d.isVisible();
        QVERIFY(d.saveError().contains(QStringLiteral("disque plein")));
        FIND(QLabel, banner, &d, QStringLiteral("editorSaveError"));
        QVERIFY(banner->isVisible());
        // The typed name is still in the field after the failure, so the user can retry without
        // typing it again.
        QCOMPARE(dialog.nameEdit()->text(), QStringLiteral("Nour"));
    });
    page.screen->openEdit();
    QVERIFY(stayedOpen);
    QCOMPARE(stored(f, id, "name"), QStringLiteral("Yasmine"));
    // The page still shows the stored name, because a failed write must not refresh the view with
    // unsaved data.
    QCOMPARE(labelText(page.screen, QStringLiteral("animalDetailName")), QStringLiteral("Yasmine"));
}

void TestAnimalDetailDialogs::exitDialog()
{
    UiFixture f;
    QJsonObject unnamed = yasmine();
    // Without a name or a tag, the exit text names the animal by the first 12 characters of its
    // id. The expected sentence below is built the same way.
    unnamed.remove(QStringLiteral("name"));
    unnamed.remove(QStringLiteral("boucle_number"));
    const QString id = addAnimal(f, unnamed);
    DetailPage page = openDetail(f, id);
    QVERIFY(page.screen);
    ui::EditorHook hook;
    hook.answerNext([&](ui::EditorDialog &d) {
        QCOMPARE(labelText(&d, QStringLiteral("editorTitle")), QStringLiteral("Supprimer l'animal"));
        QCOMPARE(labelText(&d, QStringLiteral("animalExitSubtitle")),
                 QStringLiteral("Cette action est irréversible"));
        QCOMPARE(labelText(&d, QStringLiteral("animalExitText")),
                 QStringLiteral(
                     "Vous êtes sur le point de sortir l'animal « %1 » du registre. L'animal sera marqué "
                     "comme sorti et les données seront conservées.")
                     .arg(id.left(12)));
        QCOMPARE(d.submitButton()->text(), QStringLiteral("Supprimer"));
        // The submit button carries the dynamic "danger" property, which is separate from its
        // label.
        QVERIFY(d.submitButton()->property("danger").toBool());
        // Cancelling must leave the route on the detail page and the animal without any exit mark,
        // as the checks below confirm.
        d.reject(); // Annuler
    });
    FIND(QPushButton, remove, page.screen, QStringLiteral("animalDetailDelete"));
    QTest::mouseClick(remove, Qt::LeftButton);
    QCOMPARE(hook.shown(), QStringList{QStringLiteral("Supprimer l'animal")});
    QCOMPARE(page.window->router().current().path, QStringLiteral("/animals/detail"));
    QVERIFY(
        f.database.db().scalar(QStringLiteral("SELECT sortie FROM animals WHERE id = ?1"), {id}).isNull());
}

void TestAnimalDetailDialogs::failedExitStaysOpen()
{
    UiFixture f;
    const QString id = addAnimal(f, yasmine());
    DetailPage page = openDetail(f, id);
    QVERIFY(page.screen);
    failAnimalWrites(f);
    ui::EditorHook hook;
    bool stayedOpen = false;
    hook.answerNext([&](ui::EditorDialog &d) {
        d.submit();
        // The exit dialog uses its own progress label, not the edit dialog's " Mise à jour…".
        QCOMPARE(d.submitButton()->text(), QStringLiteral(" Suppression…"));
        // No way out while the exit is being written.
        d.reject();
        // A reject while the write is pending is ignored, so the dialog cannot be dismissed
        // halfway through a write.
        QVERIFY(d.isVisible());
        QTRY_VERIFY(!d.isBusy());
        stayedOpen = d.isVisible();
        QVERIFY(d.saveError().contains(QStringLiteral("disque plein")));
    });
    page.screen->openExit();
    QVERIFY(stayedOpen);
    // A failed exit neither navigates away nor marks the animal as exited.
    QCOMPARE(page.window->router().current().path, QStringLiteral("/animals/detail"));
    QVERIFY(
        f.database.db().scalar(QStringLiteral("SELECT sortie FROM animals WHERE id = ?1"), {id}).isNull());
}

void TestAnimalDetailDialogs::exitedAnimalLeavesHerd()
{
    UiFixture f;
    const QString id = addAnimal(f, yasmine());
    // A second animal is needed so the list, the dashboard count and the mother choice each have
    // one remaining animal to show.
    const QString other = addAnimal(f, {{QStringLiteral("name"), QStringLiteral("Nour")},
                                        {QStringLiteral("sex"), QStringLiteral("femelle")}});
    DetailPage page = openDetail(f, id);
    QVERIFY(page.screen);
    ui::EditorHook hook;
    hook.answerNext([](ui::EditorDialog &d) { submitAndWait(d); });
    page.screen->openExit();
    // A successful exit sends the router back to the herd list. The exited row stays in the table
    // with its sortie column set, so its data is kept.
    QTRY_COMPARE(page.window->router().current().path, QStringLiteral("/animals"));
    QCOMPARE(stored(f, id, "sortie"), QStringLiteral("DELETED"));

    auto *list = page.window->findChild<ui::AnimalsScreen *>();
    QVERIFY(list);
    // The list reloads asynchronously, so it is polled until only the other animal remains.
    QTRY_COMPARE(list->model()->rowCount(), 1);
    QCOMPARE(list->model()->rowAt(0).value(QStringLiteral("id")).toString(), other);

    page.window->open(QStringLiteral("/dashboard"));
    auto *dashboard = page.window->findChild<ui::DashboardScreen *>();
    QVERIFY(dashboard);
    FIND(ui::FigureCard, animals, dashboard, QStringLiteral("figureAnimals"));
    // The dashboard's animal count also leaves out the exited animal, so "1" is the one remaining
    // cow.
    QTRY_COMPARE(animals->value(), QStringLiteral("1"));

    // A fresh wizard, built outside any screen, still loads its mother choices from the database.
    // setCurrentId returns false for an id it does not offer, so the exited animal can no longer
    // be picked as a mother.
    ui::Tr tr(f.lang, nullptr);
    ui::AnimalWizard wizard(f.ctx, tr);
    FIND(ui::SearchableChoice, mothers, &wizard, QStringLiteral("wizardMother"));
    QVERIFY(mothers->setCurrentId(other));
    QVERIFY(!mothers->setCurrentId(id));
}

QTEST_MAIN(TestAnimalDetailDialogs)
#include "tst_animal_detail_dialogs.moc"
