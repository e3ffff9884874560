// The farm detail driven through its widgets: the not-found page, the cards and tiles, the
// delete confirmation (and a delete the database refuses), and the edit dialog online (position
// lookup after the region choice rests, an emptied commune keeping the stored one) and offline.
#include "UiFixture.h"
#include "ui/farms/FarmDetailScreen.h"
#include "ui/farms/FarmEditDialog.h"
#include "ui/kit/Badge.h"
#include "ui/kit/Confirm.h"
#include "ui/kit/EditorDialog.h"
#include "ui/kit/FigureCard.h"
#include "ui/kit/LocationPicker.h"
#include "ui/kit/PlaceSearch.h"
#include "ui/kit/RegionCascade.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QPushButton>
#include <QUrlQuery>
#include <QtTest>

using namespace hestal;
using namespace hestal::test;
using ui::FarmDetailScreen;

namespace {

// Inserts one elevages row straight through SQL, bypassing the store. The fixed name, location,
// owner, two purchased animals and the creation and update times are the values the card
// assertions read back. An empty code or syncedAt becomes SQL NULL, and a null lat or lng variant
// leaves the farm with no position.
void addFarm(UiFixture &f, const QString &id, const QString &code, const QVariant &lat, const QVariant &lng,
             const QString &syncedAt = {})
{
    f.database.db().execute(
        QStringLiteral(
            "INSERT INTO elevages(id, code, name, wilaya, daira, baladiya, owner_name, owner_email, "
            "owner_phone, latitude, longitude, purchased_animals_count, synced_at, created_at, updated_at) "
            "VALUES (?1, ?2, 'Ferme des Oliviers', 'Alger', 'Bab El Oued', 'Casbah', 'Karim', "
            "'karim@example.dz', '0550 00 00 01', ?3, ?4, 2, ?5, '2024-01-05T10:00:00.000Z', "
            "'2024-03-02T08:05:00.000Z')"),
        {id, code.isEmpty() ? QVariant() : QVariant(code), lat, lng,
         syncedAt.isEmpty() ? QVariant() : QVariant(syncedAt)});
}

// Builds the main window at the given address into the caller's pointer, so the returned screen
// lives as long as the test's w. Returns null when the window has no child named
// "farmDetailScreen".
FarmDetailScreen *openDetail(UiFixture &f, std::unique_ptr<ui::MainWindow> &w, const QString &address)
{
    w = f.window(address);
    auto *screen = w->findChild<FarmDetailScreen *>(QStringLiteral("farmDetailScreen"));
    if (screen)
        QTest::qWait(20); // the read follows the first frame
    return screen;
}

QString value(QWidget *screen, const QString &field)
{
    auto *label = screen->findChild<QLabel *>(QStringLiteral("farmDetailValue_") + field);
    return label ? label->text() : QStringLiteral("<none>");
}

// Picks the item by its visible text, then emits activated by hand, since setCurrentIndex alone
// does not emit activated, the signal a user's choice raises. Fails with the missing text when no
// item matches.
void choose(QComboBox *box, const QString &text)
{
    const int i = box->findText(text);
    QVERIFY2(i >= 0, qPrintable(text));
    box->setCurrentIndex(i);
    Q_EMIT box->activated(i);
}

// Records the place lookups and answers each with one place.
struct Lookups {
    // Held while send appends to queries.
    QMutex mutex;
    QStringList queries;
    // Registers a transport factory with the place service. Every transport it makes keeps a
    // pointer back to this object, so the Lookups must stay alive as long as the service can
    // create or use one.
    void install()
    {
        ui::places::setService(QStringLiteral("http://127.0.0.1:9"), [this] {
            struct Answer final : HttpTransport {
                Lookups *owner;
                explicit Answer(Lookups *o) : owner(o) {}
                // Records each request as its decoded q value, then " limit=" and the limit value,
                // e.g. "Casbah, Alger, Algeria limit=1". Every request, whatever it asks, gets
                // status 200 and a single place at 36.7856, 3.0600.
                Result<HttpResponse> send(const HttpRequest &r) override
                {
                    QMutexLocker lock(&owner->mutex);
                    owner->queries << QUrlQuery(r.url).queryItemValue(QStringLiteral("q"),
                                                                      QUrl::FullyDecoded) +
                                          QStringLiteral(" limit=") +
                                          QUrlQuery(r.url).queryItemValue(QStringLiteral("limit"));
                    return HttpResponse{
                        200, QByteArrayLiteral(
                                 R"([{"place_id":7,"lat":"36.7856","lon":"3.0600","display_name":"x"}])")};
                }
            };
            return std::make_unique<Answer>(this);
        });
    }
    // Clears the service so that no later lookup reaches a transport pointing at this destroyed
    // object.
    ~Lookups() { ui::places::setService({}, {}); }
};

} // namespace

class TestFarmDetail : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Two ways to miss the farm: an address with no id, and an id that is not in the table.
    void notFound_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("no id") << QStringLiteral("/elevages/detail");
        QTest::newRow("unknown id") << QStringLiteral("/elevages/detail?id=nope");
    }
    void notFound()
    {
        QFETCH(QString, address);
        UiFixture f;
        // A farm is stored, so the not-found page must come from the address and not from an empty
        // table.
        addFarm(f, QStringLiteral("farm-1"), {}, {}, {});
        std::unique_ptr<ui::MainWindow> w;
        FarmDetailScreen *screen = openDetail(f, w, address);
        QVERIFY(screen);
        FIND(QWidget, page, screen, QStringLiteral("farmDetailNotFound"));
        // Polled because the read follows the first frame.
        QTRY_VERIFY(page->isVisible());
        FIND(QLabel, title, screen, QStringLiteral("farmDetailNotFoundTitle"));
        QCOMPARE(title->text(), QStringLiteral("Élevage introuvable"));
        FIND(QPushButton, edit, screen, QStringLiteral("farmDetailEdit"));
        // The edit button stays hidden when there is no farm to edit.
        QVERIFY(!edit->isVisible());
        FIND(QPushButton, back, screen, QStringLiteral("farmDetailNotFoundBack"));
        // The back button of the not-found page leads to the farm list.
        QTest::mouseClick(back, Qt::LeftButton);
        QTRY_COMPARE(w->router().current().path, QStringLiteral("/elevages"));
    }

    // Each row sets the code, the position and the sync time together, so the sync texts below can
    // key on located alone.
    void cardsAndTiles_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("located");
        QTest::addColumn<QString>("syncedAt");
        QTest::newRow("code, position, synced")
            << QStringLiteral("EXP-16") << true << QStringLiteral("2024-03-03T09:30:00.000Z");
        QTest::newRow("no code, no position") << QString() << false << QString();
    }
    void cardsAndTiles()
    {
        QFETCH(QString, code);
        QFETCH(bool, located);
        QFETCH(QString, syncedAt);
        UiFixture f;
        // Five decimals, to show that the coordinates value rounds to four: 36.78561 and 3.06002
        // become "36.7856, 3.0600".
        addFarm(f, QStringLiteral("farm-0123456789"), code, located ? QVariant(36.78561) : QVariant(),
                located ? QVariant(3.06002) : QVariant(), syncedAt);
        std::unique_ptr<ui::MainWindow> w;
        FarmDetailScreen *screen = openDetail(f, w, QStringLiteral("/elevages/detail?id=farm-0123456789"));
        QVERIFY(screen);
        // The farm is read after the screen opens, so poll until it is present.
        QTRY_VERIFY(screen->farm().has_value());
        FIND(QLabel, codeLabel, screen, QStringLiteral("farmDetailCode"));
        // With no code, the header falls back to the farm id and the code value label is absent.
        QCOMPARE(codeLabel->text(), code.isEmpty() ? QStringLiteral("farm-0123456789") : code);
        QCOMPARE(value(screen, QStringLiteral("code")), code.isEmpty() ? QStringLiteral("<none>") : code);
        // Both dates come from addFarm's fixed times: creation 2024-01-05 shows as a date only,
        // and the update at 08:05 also shows its time.
        QCOMPARE(value(screen, QStringLiteral("created")), QStringLiteral("05 janvier 2024"));
        QCOMPARE(value(screen, QStringLiteral("updated")), QStringLiteral("02 mars 2024 08:05"));
        QCOMPARE(value(screen, QStringLiteral("wilaya")), QStringLiteral("Alger"));
        QCOMPARE(value(screen, QStringLiteral("coordinates")),
                 located ? QStringLiteral("36.7856, 3.0600") : QStringLiteral("<none>"));
        FIND(QPushButton, mapButton, screen, QStringLiteral("farmDetailMapButton"));
        QCOMPARE(mapButton->isVisible(), located);
        FIND(QLabel, sync, screen, QStringLiteral("farmDetailSync"));
        FIND(ui::Badge, badge, screen, QStringLiteral("farmDetailSyncBadge"));
        QCOMPARE(sync->text(), located
                                   ? QStringLiteral("Synchronisé · 03 mars 2024 09:30")
                                   : QStringLiteral("Hors-ligne — non encore synchronisé avec le serveur"));
        QCOMPARE(badge->text(), located ? QStringLiteral("Synchronisé") : QStringLiteral("Hors ligne"));
        FIND(ui::FigureCard, purchased, screen, QStringLiteral("farmDetailTile_1"));
        // Tile 1 is the purchased count, 2 in addFarm.
        QCOMPARE(purchased->value(), QStringLiteral("2"));
        if (located) {
            QTest::mouseClick(mapButton, Qt::LeftButton);
            // The map dialog is looked up from the window, not from the screen.
            auto *dialog = w->findChild<QDialog *>(QStringLiteral("farmDetailMapDialog"));
            QVERIFY(dialog);
            QVERIFY(dialog->isVisible());
            dialog->close();
        }
        // The "Configuration" tile opens the settings.
        FIND(ui::FigureCard, settings, screen, QStringLiteral("farmDetailTile_4"));
        QTest::mouseClick(settings, Qt::LeftButton);
        QTRY_COMPARE(w->router().current().path, QStringLiteral("/settings"));
    }

    void deleteConfirmed_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("deleted") << false;
        QTest::newRow("refused by the database") << true;
    }
    void deleteConfirmed()
    {
        QFETCH(bool, refused);
        UiFixture f;
        addFarm(f, QStringLiteral("farm-1"), {}, {}, {});
        // A temporary trigger aborts every DELETE on elevages with 'verrou', so the screen's
        // delete fails inside the database. The trigger exists only on this connection.
        if (refused)
            f.database.db().execute(QStringLiteral("CREATE TEMP TRIGGER keep BEFORE DELETE ON elevages BEGIN "
                                                   "SELECT RAISE(ABORT, 'verrou'); END"));
        std::unique_ptr<ui::MainWindow> w;
        FarmDetailScreen *screen = openDetail(f, w, QStringLiteral("/elevages/detail?id=farm-1"));
        QVERIFY(screen);
        QTRY_VERIFY(screen->farm().has_value());
        // The hook answers the next confirmation with yes and keeps what was asked, so the text
        // and the button label can be checked.
        ui::ConfirmHook hook;
        hook.answerNext(true);
        FIND(QPushButton, del, screen, QStringLiteral("farmDetailDelete"));
        QTest::mouseClick(del, Qt::LeftButton);
        // Exactly one confirmation is asked; it names the farm and says the data is removed
        // locally.
        QCOMPARE(hook.asked().size(), 1);
        QCOMPARE(
            hook.asked().first().text,
            QStringLiteral("Cette action est irréversible. Toutes les données de Ferme des Oliviers seront "
                           "supprimées localement."));
        QCOMPARE(hook.asked().first().okText, QStringLiteral("Supprimer définitivement"));
        if (refused) {
            // Nothing should change after a refused delete, so there is no condition to poll. A
            // short fixed wait comes before checking that the route, the row and the shown values
            // all remain.
            QTest::qWait(20);
            QCOMPARE(w->router().current().path, QStringLiteral("/elevages/detail"));
            QVERIFY(f.store.elevages.get(QStringLiteral("farm-1")));
            QVERIFY(screen->isVisible());
            QCOMPARE(value(screen, QStringLiteral("wilaya")), QStringLiteral("Alger"));
        } else {
            // An accepted delete returns to the list, and the row is gone from the store.
            QTRY_COMPARE(w->router().current().path, QStringLiteral("/elevages"));
            QVERIFY(!f.store.elevages.get(QStringLiteral("farm-1")));
        }
    }

    // Opening moves nothing; a new commune moves the pin to the looked-up place once the choice
    // has rested; saving trims the name and keeps the stored commune when the level was emptied.
    void editOnline()
    {
        UiFixture f;
        // Online, the edit dialog has the map picker and makes position lookups.
        f.state.setOnline(true);
        Lookups lookups;
        // Installed before the window opens, so every lookup the dialog makes reaches the
        // recording transport.
        lookups.install();
        // The stored position 36.5, 3.5 is what opening the dialog must leave untouched.
        addFarm(f, QStringLiteral("farm-1"), {}, 36.5, 3.5);
        std::unique_ptr<ui::MainWindow> w;
        FarmDetailScreen *screen = openDetail(f, w, QStringLiteral("/elevages/detail?id=farm-1"));
        QVERIFY(screen);
        QTRY_VERIFY(screen->farm().has_value());
        // The dialog is driven from inside this lambda, which the hook runs when the edit button
        // opens it.
        ui::EditorHook hook;
        hook.answerNext([&](ui::EditorDialog &d) {
            auto &dialog = static_cast<ui::FarmEditDialog &>(d);
            // A lookup waits for the choice to rest 60 ms. The 80 ms wait below outlasts that, so
            // an empty query list proves that opening scheduled no lookup.
            dialog.setLookupDelay(60);
            ui::RegionCascade *regions = dialog.regions();
            QTRY_VERIFY(!regions->isLoading());
            QCOMPARE(regions->wilayaBox()->currentText(), QStringLiteral("Alger"));
            QCOMPARE(dialog.latitude(), 36.5);
            QTest::qWait(80);
            QVERIFY(lookups.queries.isEmpty());

            // The wilaya alone: "Alger, Algeria".
            choose(regions->wilayaBox(), QStringLiteral("Alger"));
            // The query text is built at once, before the rest elapses; a wilaya alone gives
            // "Alger, Algeria".
            QCOMPARE(dialog.lookupQuery(), QStringLiteral("Alger, Algeria"));
            // Each level choice reloads the level below it, so wait for that load before choosing
            // there.
            QTRY_VERIFY(!regions->isLoading());
            choose(regions->dairaBox(), QStringLiteral("Bab El Oued"));
            QTRY_VERIFY(!regions->isLoading());
            // Two communes in a row: the second replaces the pending lookup of the first.
            choose(regions->communeBox(), QStringLiteral("Casbah"));
            choose(regions->communeBox(), QStringLiteral("Bologhine Ibnou Ziri"));
            const QString last = QStringLiteral("Bologhine Ibnou Ziri, Alger, Algeria limit=1");
            // Both commune choices fall inside one 60 ms rest, so only the second query should be
            // sent. On failure, the message lists every recorded query followed by the current
            // one.
            QTRY_VERIFY2(lookups.queries.contains(last),
                         qPrintable(lookups.queries.join(QLatin1Char('|')) + dialog.lookupQuery()));
            // Wait until the answer has been applied before reading the position.
            QTRY_VERIFY(!dialog.isLocating());
            QCOMPARE(lookups.queries.last(), last);
            QVERIFY(!lookups.queries.contains(QStringLiteral("Casbah, Alger, Algeria limit=1")));
            // Both values come from the fake answer; "3.0600" parses to 3.06.
            QCOMPARE(dialog.latitude(), 36.7856);
            QCOMPARE(dialog.picker()->position().lng, 3.06);

            // The commune emptied: the stored one stays.
            choose(regions->communeBox(), QStringLiteral("Sélectionner"));
            // Padded with spaces to show that saving trims the name.
            dialog.nameEdit()->setText(QStringLiteral("  Ferme Rénovée  "));
            d.submit();
        });
        FIND(QPushButton, edit, screen, QStringLiteral("farmDetailEdit"));
        QTest::mouseClick(edit, Qt::LeftButton);
        // Exactly one editor was shown, with this title.
        QCOMPARE(hook.shown(), QStringList{QStringLiteral("Modifier l'élevage")});
        const auto stored = f.store.elevages.get(QStringLiteral("farm-1"));
        QCOMPARE(stored->value(QLatin1String("name")).toString(), QStringLiteral("Ferme Rénovée"));
        // Casbah survives although the commune was emptied, and the latitude is the looked-up
        // 36.7856, not the stored 36.5.
        QCOMPARE(stored->value(QLatin1String("baladiya")).toString(), QStringLiteral("Casbah"));
        QCOMPARE(stored->value(QLatin1String("latitude")).toDouble(), 36.7856);
        FIND(QLabel, name, screen, QStringLiteral("farmDetailName"));
        // The header shows the saved name without reopening the screen.
        QCOMPARE(name->text(), QStringLiteral("Ferme Rénovée"));
    }

    void editOffline()
    {
        UiFixture f;
        // Offline, the edit dialog has neither a picker nor a place search, and it shows a notice
        // instead.
        f.state.setOnline(false);
        addFarm(f, QStringLiteral("farm-1"), {}, {}, {});
        std::unique_ptr<ui::MainWindow> w;
        FarmDetailScreen *screen = openDetail(f, w, QStringLiteral("/elevages/detail?id=farm-1"));
        QVERIFY(screen);
        QTRY_VERIFY(screen->farm().has_value());
        ui::EditorHook hook;
        hook.answerNext([&](ui::EditorDialog &d) {
            auto &dialog = static_cast<ui::FarmEditDialog &>(d);
            QVERIFY(!dialog.picker());
            QVERIFY(!dialog.placeSearch());
            FIND(QLabel, notice, &d, QStringLiteral("farmEditOfflineNotice"));
            QCOMPARE(notice->text(),
                     QStringLiteral("Mode hors-ligne — La sélection sur carte est désactivée."));
            QComboBox *daira = dialog.regions()->dairaBox();
            // Offline, the daïra list holds only the stored daïra after its first item.
            QCOMPARE(daira->count(), 2);
            QCOMPARE(daira->itemText(1), QStringLiteral("Bab El Oued"));
            // A name of spaces alone is refused, and the error is shown on the dialog.
            dialog.nameEdit()->setText(QStringLiteral("   "));
            d.submit();
            QCOMPARE(d.saveError(), QStringLiteral("Le nom de l'élevage est obligatoire."));
        });
        FIND(QPushButton, edit, screen, QStringLiteral("farmDetailEdit"));
        QTest::mouseClick(edit, Qt::LeftButton);
        // The refused save leaves the stored name as it was.
        QCOMPARE(f.store.elevages.get(QStringLiteral("farm-1"))->value(QLatin1String("name")).toString(),
                 QStringLiteral("Ferme des Oliviers"));
    }
};

QTEST_MAIN(TestFarmDetail)
#include "tst_farm_detail.moc"
