// The health screen: counters and type share over the whole register, search and type chips, the
// table's texts, the form (add, edit, required fields, a failing save), delete with confirmation,
// the CSV export, and an event entered here reaching the reference server.
#include "RefServerProcess.h"
#include "SyncCompare.h"
#include "UiFixture.h"
#include "core/db/RecordExports.h"
#include "core/net/QtHttpTransport.h"
#include "core/sync/SyncEngine.h"
#include "ui/health/HealthScreen.h"
#include "ui/kit/ChoiceChips.h"
#include "ui/kit/Confirm.h"
#include "ui/kit/CsvExport.h"
#include "ui/kit/DateField.h"
#include "ui/kit/EditorDialog.h"
#include "ui/kit/FigureCard.h"
#include "ui/kit/RecordTableModel.h"
#include "ui/kit/RecordTableView.h"
#include "ui/kit/SearchBox.h"
#include "ui/kit/SearchableChoice.h"
#include "ui/kit/ShareBar.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>

using namespace hestal;
using namespace hestal::test;
using ui::HealthScreen;

namespace {
// Test data: one farm and two female animals, "Lola" (tag DZ-01) and one with a name in Arabic
// script (tag DZ-02). The animals are created through the store and the events through event().
// open() then shows the health screen over that data; the window stays alive as long as the Herd
// does.
struct Herd {
    UiFixture f;
    QString farm, lola, bent;
    Herd()
    {
        // The farm has to be created first: animal() reads farm for each animal's elevage_id, so
        // lola and bent depend on this order.
        farm = f.store.elevages.create({{QStringLiteral("name"), QStringLiteral("Ferme")}})
                   .value(QStringLiteral("id"))
                   .toString();
        lola = animal(QStringLiteral("Lola"), QStringLiteral("DZ-01"));
        bent = animal(QStringLiteral("بنت"), QStringLiteral("DZ-02"));
    }
    // Creates the animal through the store and returns the id from the created record; every
    // animal is female and belongs to this Herd's farm.
    QString animal(const QString &name, const QString &tag)
    {
        return f.store.animals
            .create({{QStringLiteral("name"), name},
                     {QStringLiteral("boucle_number"), tag},
                     {QStringLiteral("sex"), QStringLiteral("femelle")},
                     {QStringLiteral("elevage_id"), farm}})
            .value(QStringLiteral("id"))
            .toString();
    }
    // The veterinarian and the description are optional. An empty value is left out of the record
    // entirely rather than stored as an empty string, which is how the search and table tests get
    // events with no vet and no description.
    QString event(const QString &animalId, const QString &date, const QString &type, const QString &vet = {},
                  const QString &description = {})
    {
        QJsonObject r{{QStringLiteral("animal_id"), animalId},
                      {QStringLiteral("date"), date},
                      {QStringLiteral("type"), type}};
        if (!vet.isEmpty())
            r.insert(QStringLiteral("vet_name"), vet);
        if (!description.isEmpty())
            r.insert(QStringLiteral("description"), description);
        return f.store.sante.create(r).value(QStringLiteral("id")).toString();
    }
    // Owns the main window so the HealthScreen pointer returned by open() stays valid; calling
    // open() again replaces the window.
    std::unique_ptr<ui::MainWindow> window;
    // Returns nullptr when the screen is not found or its loading never ends, so each caller must
    // check the result before using it.
    HealthScreen *open()
    {
        window = f.window(QStringLiteral("/sante"));
        window->resize(1280, 800);
        auto *screen = window->findChild<HealthScreen *>(QStringLiteral("healthScreen"));
        // The counters are read off the GUI thread; a read that never ends fails the test.
        if (screen && !QTest::qWaitFor([screen] { return !screen->isLoading(); }))
            return nullptr;
        return screen;
    }
};

// Gives back a visible "<missing>" marker instead of crashing, so a card that is not found shows
// up in the QCOMPARE failure text.
QString figure(QWidget *root, const char *name)
{
    auto *card = root->findChild<ui::FigureCard *>(QString::fromLatin1(name));
    return card ? card->value() : QStringLiteral("<missing>");
}

// data() with no role argument reads the display text, which is what the screen shows in that
// cell.
QString cell(ui::RecordTableModel *m, int row, int column)
{
    return m->data(m->index(row, column)).toString();
}
} // namespace

class TestHealthScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void countersAndShareOverEveryEvent();
    void searchAndTypeChips_data();
    void searchAndTypeChips();
    void tableTexts();
    void addEditAndRequiredFields();
    void failingSaveKeepsTheForm();
    void deleteAsksFirst();
    void exportWritesTheShownEvents();
    void enteredEventReachesTheServer();
};

// Worked numbers: i runs 0..129, and multiples of 3 become VACCINATION (0, 3, …, 129 makes 44), so
// TREATMENT gets 86. Marking every treatment as synced leaves exactly the 44 vaccinations pending,
// so the unsynced figure differs from the total.
void TestHealthScreen::countersAndShareOverEveryEvent()
{
    Herd h;
    // More events than one page of the table: the figures count them all.
    h.f.database.db().transaction([&] {
        // Odd i goes to Lola and even i to the other animal, on consecutive days from 2024-01-01.
        for (int i = 0; i < 130; ++i)
            h.event(i % 2 ? h.lola : h.bent, QDate(2024, 1, 1).addDays(i).toString(Qt::ISODate),
                    i % 3 == 0 ? QStringLiteral("VACCINATION") : QStringLiteral("TREATMENT"));
    });
    h.f.database.db().execute(
        QStringLiteral("UPDATE sante_records SET is_synced = 1 WHERE type = 'TREATMENT'"));
    HealthScreen *screen = h.open();
    QVERIFY(screen);
    QCOMPARE(figure(screen, "healthFigureTotal"), QStringLiteral("130"));
    QCOMPARE(figure(screen, "healthFigureVaccinations"), QStringLiteral("44"));
    QCOMPARE(figure(screen, "healthFigureTreatments"), QStringLiteral("86"));
    QCOMPARE(figure(screen, "healthFigureUnsynced"), QStringLiteral("44"));
    FIND(ui::FigureCard, unsynced, screen, QStringLiteral("healthFigureUnsynced"));
    // With pending events the unsynced card is expected in red.
    QCOMPARE(unsynced->tone(), ui::Tone::Red);
    FIND(ui::ShareBar, share, screen, QStringLiteral("healthShareBar"));
    QVERIFY(share->isVisible());
    // The share bar lists vaccinations before treatments, and each part's tooltip pairs the type
    // with its count.
    QCOMPARE(share->parts().at(0).value, 44.0);
    QCOMPARE(share->parts().at(0).toolTip, QStringLiteral("VACCINATION: 44"));
    QCOMPARE(share->parts().at(1).value, 86.0);
    FIND(QLabel, diagnosisLegend, screen, QStringLiteral("healthLegend_DIAGNOSIS"));
    // No DIAGNOSIS event exists, so that type's legend entry stays hidden.
    QVERIFY(!diagnosisLegend->isVisible());
    FIND(QLabel, count, screen, QStringLiteral("healthHistoryCount"));
    QCOMPARE(count->text(), QStringLiteral("130 événements"));
    FIND(ui::RecordTableView, table, screen, QStringLiteral("healthTable"));
    // The table holds only 100 rows, while matching() still reports all 130; the history count
    // label also uses the full number.
    QCOMPARE(table->recordModel()->rowCount(), 100);
    QCOMPARE(screen->matching(), 130);
}

// Each row gives the search text, the type chips clicked in order, and how many rows should
// remain. The test seeds three events: Lola's vaccination by Dr Amrani with a lot number in its
// description, a vaccination for the other animal with no vet, and a treatment for the same animal
// by Dr Amrani.
void TestHealthScreen::searchAndTypeChips_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("chips"); // clicked in order
    QTest::addColumn<int>("shown");
    // Lowercase "vx2024" finds "#VX2024", so the search must ignore case and look inside
    // descriptions.
    QTest::newRow("lot number in a description") << "vx2024" << QStringList{} << 1;
    QTest::newRow("veterinarian") << "amrani" << QStringList{} << 2;
    QTest::newRow("type chip") << "" << QStringList{QStringLiteral("VACCINATION")} << 2;
    // A second click on the same chip turns the type filter off, so all three events come back.
    QTest::newRow("same chip twice is all again")
        << "" << QStringList{QStringLiteral("VACCINATION"), QStringLiteral("VACCINATION")} << 3;
    // The search and the chip combine: Dr Amrani has two events, but only one of them is a
    // treatment.
    QTest::newRow("chip and search") << "amrani" << QStringList{QStringLiteral("TREATMENT")} << 1;
    QTest::newRow("nothing matches") << "zzz" << QStringList{} << 0;
}

void TestHealthScreen::searchAndTypeChips()
{
    QFETCH(QString, search);
    QFETCH(QStringList, chips);
    QFETCH(int, shown);
    Herd h;
    h.event(h.lola, QStringLiteral("2024-03-01"), QStringLiteral("VACCINATION"), QStringLiteral("Dr Amrani"),
            QStringLiteral("Vaccin FMD lot #VX2024"));
    h.event(h.bent, QStringLiteral("2024-03-02"), QStringLiteral("VACCINATION"));
    h.event(h.bent, QStringLiteral("2024-03-03"), QStringLiteral("TREATMENT"), QStringLiteral("Dr Amrani"));
    HealthScreen *screen = h.open();
    FIND(ui::SearchBox, box, screen, QStringLiteral("healthSearch"));
    box->setText(search);
    // Waits until the debounce has passed the text on, so the filter is in force before any chip
    // is clicked and before the rows are counted.
    QTRY_COMPARE(box->debouncedText(), search);
    for (const QString &chip : chips) {
        FIND(QPushButton, button, screen, QStringLiteral("choiceChip_") + chip);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    FIND(ui::RecordTableView, table, screen, QStringLiteral("healthTable"));
    QCOMPARE(table->recordModel()->rowCount(), shown);
    FIND(QPushButton, exportButton, screen, QStringLiteral("healthExport"));
    // Export is enabled only while some row is shown, and the empty-state widget is visible only
    // when none is.
    QCOMPARE(exportButton->isEnabled(), shown > 0);
    FIND(QWidget, empty, screen, QStringLiteral("healthEmpty"));
    QCOMPARE(empty->isVisible(), shown == 0);
    // The figures stay those of the whole register.
    QCOMPARE(figure(screen, "healthFigureTotal"), QStringLiteral("3"));
}

// Row order follows the date, newest first: Lola's event on 2024-03-05 is row 0 and the other
// animal's event on 2024-03-04 is row 1. Columns checked: 0 animal name (with the tag under
// DetailRole), 1 type label, 2 status, 3 date, 4 vet, 5 details, 6 sync state.
void TestHealthScreen::tableTexts()
{
    Herd h;
    const QString id = h.event(h.lola, QStringLiteral("2024-03-05"), QStringLiteral("DIAGNOSIS"));
    // The direct SQL fills diagnosis, prescription and status, which the event() helper does not
    // set; status 'pending_review' is expected to read "Signalé".
    h.f.database.db().execute(
        QStringLiteral("UPDATE sante_records SET diagnosis = 'Mammite', prescription = 'Pénicilline', "
                       "status = 'pending_review' WHERE id = ?1"),
        {id});
    h.event(h.bent, QStringLiteral("2024-03-04"), QStringLiteral("VACCINATION"));
    HealthScreen *screen = h.open();
    FIND(ui::RecordTableView, table, screen, QStringLiteral("healthTable"));
    ui::RecordTableModel *m = table->recordModel();
    QCOMPARE(cell(m, 0, 0), QStringLiteral("Lola"));
    QCOMPARE(m->data(m->index(0, 0), ui::RecordTableModel::DetailRole).toString(), QStringLiteral("DZ-01"));
    QCOMPARE(cell(m, 0, 1), QStringLiteral("🔍 Diagnostic"));
    QCOMPARE(cell(m, 0, 2), QStringLiteral("Signalé"));
    QCOMPARE(cell(m, 0, 3), QStringLiteral("05 mars 2024"));
    QCOMPARE(cell(m, 0, 4), QStringLiteral("—"));
    // Diagnosis and prescription without a description: both, and no dash.
    QCOMPARE(cell(m, 0, 5), QStringLiteral("🔍 Diagnostic vét.: Mammite · 💊 Ordonnance: Pénicilline"));
    // An event with no description, diagnosis or prescription shows a dash.
    QCOMPARE(cell(m, 1, 5), QStringLiteral("—"));
    // An event entered here is a draft, waiting to be sent.
    QCOMPARE(cell(m, 1, 2), QStringLiteral("Brouillon"));
    QCOMPARE(cell(m, 1, 6), QStringLiteral("En attente"));
    // The language switch retranslates the existing model in place, both cell texts and headers,
    // without reopening the screen.
    h.f.state.setLanguage(QStringLiteral("en"));
    QCOMPARE(cell(m, 1, 2), QStringLiteral("Draft"));
    QCOMPARE(m->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Date"));
}

// EditorHook runs the queued lambda while the dialog is open, so each lambda drives one dialog
// from start to submit. Adding goes through validation first; editing then changes the saved
// event.
void TestHealthScreen::addEditAndRequiredFields()
{
    Herd h;
    HealthScreen *screen = h.open();
    ui::EditorHook hook;
    QString firstAnimal;
    // Add: nothing chosen and no date are refused under their fields; then it saves.
    hook.answerNext([&](ui::EditorDialog &d) {
        auto *animal = d.findChild<ui::SearchableChoice *>(QStringLiteral("healthAnimal"));
        firstAnimal = animal->currentId();
        animal->setCurrentId(QString());
        d.findChild<ui::DateField *>(QStringLiteral("healthDate"))->setValue(QString());
        d.submit();
        QCOMPARE(d.fieldError(QStringLiteral("healthAnimal")), QStringLiteral("Choisissez un animal."));
        QVERIFY(!d.fieldError(QStringLiteral("healthDate")).isEmpty());
        animal->setCurrentId(h.bent);
        d.findChild<ui::DateField *>(QStringLiteral("healthDate"))->setValue(QStringLiteral("2024-03-04"));
        auto *type = d.findChild<QComboBox *>(QStringLiteral("healthType"));
        type->setCurrentIndex(type->findData(QStringLiteral("DEWORMING")));
        QTest::keyClicks(d.findChild<QLineEdit *>(QStringLiteral("healthVet")), QStringLiteral("Dr Kaci"));
        d.submit();
    });
    // Counts the fixture backend's recorded "refreshCount" calls; the test compares before and
    // after the save.
    auto countRefreshes = [&h] {
        return std::count_if(h.f.backend.calls.begin(), h.f.backend.calls.end(),
                             [](const auto &c) { return c.what == QLatin1String("refreshCount"); });
    };
    const auto refreshesBefore = countRefreshes();
    FIND(QPushButton, add, screen, QStringLiteral("healthAdd"));
    QTest::mouseClick(add, Qt::LeftButton);
    // The first animal of the list is chosen at first.
    QCOMPARE(firstAnimal, h.f.store.animals.list().first().value(QStringLiteral("id")).toString());
    // Only one title is recorded: the refused first submit did not close the dialog and open a new
    // one.
    QCOMPARE(hook.shown(), QStringList{QStringLiteral("Événement santé")});
    FIND(ui::RecordTableView, table, screen, QStringLiteral("healthTable"));
    ui::RecordTableModel *m = table->recordModel();
    QCOMPARE(m->rowCount(), 1);
    QCOMPARE(cell(m, 0, 1), QStringLiteral("🐛 Déparasitage"));
    QCOMPARE(cell(m, 0, 4), QStringLiteral("Dr Kaci"));
    // QTRY because the counters are recomputed off the GUI thread, while the table row is already
    // there.
    QTRY_COMPARE(figure(screen, "healthFigureTotal"), QStringLiteral("1"));
    // The pending count is asked to follow the new change.
    QCOMPARE(countRefreshes(), refreshesBefore + 1);

    // Edit from the row's button: the form starts from the event; the animal is not offered.
    hook.answerNext([&](ui::EditorDialog &d) {
        QVERIFY(!d.findChild<ui::SearchableChoice *>(QStringLiteral("healthAnimal")));
        auto *vet = d.findChild<QLineEdit *>(QStringLiteral("healthVet"));
        QCOMPARE(vet->text(), QStringLiteral("Dr Kaci"));
        QCOMPARE(d.findChild<QComboBox *>(QStringLiteral("healthType"))->currentData().toString(),
                 QStringLiteral("DEWORMING"));
        // Clearing the vet must empty it on save; column 4 then falls back to the dash, and the
        // new description fills column 5.
        vet->clear();
        QTest::keyClicks(d.findChild<QPlainTextEdit *>(QStringLiteral("healthDescription")),
                         QStringLiteral("Ivermectine"));
        d.submit();
    });
    Q_EMIT table->actionTriggered(QStringLiteral("edit"), 0);
    QCOMPARE(hook.shown().last(), QStringLiteral("Modifier l'événement"));
    QCOMPARE(cell(m, 0, 4), QStringLiteral("—"));
    QCOMPARE(cell(m, 0, 5), QStringLiteral("Ivermectine"));
    QCOMPARE(m->rowAt(0).value(QStringLiteral("animal_id")).toString(), h.bent);
}

// The trigger only blocks INSERT, so the screen's reads still work. The database error text must
// reach the dialog's banner while the dialog stays open, and no event is counted.
void TestHealthScreen::failingSaveKeepsTheForm()
{
    Herd h;
    HealthScreen *screen = h.open();
    // The table refuses writes: the form stays open with the error in its banner.
    h.f.database.db().execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON sante_records BEGIN "
                                             "SELECT RAISE(ABORT, 'disk is full'); END"));
    ui::EditorHook hook;
    QString banner;
    bool stillOpen = false;
    // Submits the form with its default values; the insert fails inside the trigger.
    hook.answerNext([&](ui::EditorDialog &d) {
        d.submit();
        banner = d.saveError();
        stillOpen = d.isVisible();
    });
    FIND(QPushButton, add, screen, QStringLiteral("healthAdd"));
    QTest::mouseClick(add, Qt::LeftButton);
    QVERIFY2(banner.contains(QStringLiteral("disk is full")), qPrintable(banner));
    QVERIFY(stillOpen);
    QCOMPARE(figure(screen, "healthFigureTotal"), QStringLiteral("0"));
}

// Asking twice: the first request uses the Delete key and is refused, so the row remains; the
// second uses the row action and is accepted.
void TestHealthScreen::deleteAsksFirst()
{
    Herd h;
    h.event(h.lola, QStringLiteral("2024-03-01"), QStringLiteral("VACCINATION"));
    HealthScreen *screen = h.open();
    FIND(ui::RecordTableView, table, screen, QStringLiteral("healthTable"));
    ui::ConfirmHook confirm;
    confirm.answerNext(false);
    // Focus and a current index are needed so the Delete key reaches the table and acts on row 0.
    table->setFocus();
    table->setCurrentIndex(table->model()->index(0, 0));
    QTest::keyClick(table, Qt::Key_Delete);
    QCOMPARE(confirm.asked().size(), 1);
    QCOMPARE(confirm.asked().first().title, QStringLiteral("Supprimer cet événement ?"));
    QCOMPARE(table->recordModel()->rowCount(), 1);
    // Queues a "yes" for the next confirmation only.
    confirm.answerNext(true);
    Q_EMIT table->actionTriggered(QStringLiteral("delete"), 0);
    QCOMPARE(table->recordModel()->rowCount(), 0);
    QTRY_COMPARE(figure(screen, "healthFigureTotal"), QStringLiteral("0"));
    // With no events left, the whole share card is hidden, not just emptied.
    FIND(QWidget, share, screen, QStringLiteral("healthShareCard"));
    QVERIFY(!share->isVisible());
}

// Only the shown rows are exported. With the VACCINATION chip on, only Lola's row is written. The
// vet "Dr Amrani, Blida" comes out as "Dr Amrani; Blida", so a comma inside a field is replaced
// rather than quoted. The file starts with a UTF-8 byte order mark, uses French headers, and has
// no newline after the last row.
void TestHealthScreen::exportWritesTheShownEvents()
{
    Herd h;
    h.event(h.lola, QStringLiteral("2024-03-01"), QStringLiteral("VACCINATION"),
            QStringLiteral("Dr Amrani, Blida"));
    h.event(h.bent, QStringLiteral("2024-03-02"), QStringLiteral("TREATMENT"));
    HealthScreen *screen = h.open();
    FIND(QPushButton, vaccination, screen, QStringLiteral("choiceChip_VACCINATION"));
    QTest::mouseClick(vaccination, Qt::LeftButton);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    // Answers the save dialog with the temporary path and records the file names it was offered.
    ui::SaveDialogHook save(path);
    FIND(QPushButton, exportButton, screen, QStringLiteral("healthExport"));
    // The spy is attached before the click because the export finishes asynchronously and the
    // signal could otherwise be missed.
    QSignalSpy finished(screen, &HealthScreen::exportFinished);
    QTest::mouseClick(exportButton, Qt::LeftButton);
    // The file is written off the GUI thread; the button waits for it.
    QVERIFY(screen->isExporting());
    QVERIFY(!exportButton->isEnabled());
    QTRY_COMPARE(finished.size(), 1);
    // The signal's first argument is the number of rows written, here 1.
    QCOMPARE(finished.first().first().toLongLong(), 1);
    QVERIFY(exportButton->isEnabled());
    // The suggested name carries the UTC date.
    QCOMPARE(save.suggested(),
             QStringList{
                 QStringLiteral("sante_%1.csv").arg(h.f.clock.now().toUTC().date().toString(Qt::ISODate))});
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(),
             QByteArray("\xEF\xBB\xBF") +
                 QStringLiteral("Date,Animal,Boucle,Type,Vétérinaire,Description,Synchronisé\n"
                                "2024-03-01,Lola,DZ-01,VACCINATION,Dr Amrani; Blida,,non")
                     .toUtf8());
}

// End to end: a reference server process, a login token, and a SyncEngine over the same database
// and clock as the screen. The form leaves the type at its default, which must arrive on the
// server as VACCINATION.
void TestHealthScreen::enteredEventReachesTheServer()
{
    RefServerProcess server;
    Herd h;
    QtHttpTransport http;
    SyncEngine engine(h.f.database.db(), h.f.clock, &http);
    const QString token = server.login();
    HealthScreen *screen = h.open();
    ui::EditorHook hook;
    hook.answerNext([&](ui::EditorDialog &d) {
        d.findChild<ui::SearchableChoice *>(QStringLiteral("healthAnimal"))->setCurrentId(h.lola);
        d.findChild<ui::DateField *>(QStringLiteral("healthDate"))->setValue(QStringLiteral("2024-03-04"));
        QTest::keyClicks(d.findChild<QLineEdit *>(QStringLiteral("healthVet")), QStringLiteral("Dr Kaci"));
        QTest::keyClicks(d.findChild<QPlainTextEdit *>(QStringLiteral("healthDescription")),
                         QStringLiteral("Vaccin FMD"));
        d.submit();
    });
    FIND(QPushButton, add, screen, QStringLiteral("healthAdd"));
    QTest::mouseClick(add, Qt::LeftButton);
    FIND(ui::RecordTableView, table, screen, QStringLiteral("healthTable"));
    QCOMPARE(table->recordModel()->rowCount(), 1);
    // The local id is used to look the record up on the server, so the sync keeps the same id on
    // both sides.
    const QString id = table->recordModel()->rowAt(0).value(QStringLiteral("id")).toString();

    const SyncResult result = engine.runSyncCycle(server.apiUrl(), token, QStringLiteral("desktop-test"));
    QVERIFY2(result.errors.isEmpty(), qPrintable(result.errors.join(QStringLiteral("; "))));
    const QJsonObject onServer = server.record(QStringLiteral("sante"), id);
    QCOMPARE(onServer.value(QStringLiteral("animalId")).toString(), h.lola);
    QCOMPARE(onServer.value(QStringLiteral("type")).toString(), QStringLiteral("VACCINATION"));
    QCOMPARE(onServer.value(QStringLiteral("vetName")).toString(), QStringLiteral("Dr Kaci"));
    QCOMPARE(onServer.value(QStringLiteral("description")).toString(), QStringLiteral("Vaccin FMD"));
    // Only the first ten characters are compared, the date part, in case the server adds a time to
    // consultationDate.
    QCOMPARE(onServer.value(QStringLiteral("consultationDate")).toString().left(10),
             QStringLiteral("2024-03-04"));
    // Each difference is turned into a line of text so that a failing QCOMPARE prints what
    // differs.
    const MappedComparison mapped = compareThroughMapping(h.f.database.db(), server.allRecords());
    QStringList differences;
    for (const SyncDifference &d : mapped.differences)
        differences << QStringLiteral("%1 %2 %3: %4").arg(d.kind, d.entityType, d.id, d.detail);
    QCOMPARE(differences, QStringList());
    // After a clean cycle the local row is marked as synced.
    QCOMPARE(h.f.database.db()
                 .scalar(QStringLiteral("SELECT is_synced FROM sante_records WHERE id = ?1"), {id})
                 .toInt(),
             1);
}

// Creates the application object and runs every private slot as a test.
QTEST_MAIN(TestHealthScreen)
#include "tst_health_screen.moc"
