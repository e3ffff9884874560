// The animal detail page: where a missing animal leads, the failed read and its retry, the header
// and top bar, the next action, the tabs by sex, the overview and the two record tabs over every
// record of the animal.
#include "AnimalDetailHelpers.h"
#include "UiFixture.h"
#include "ui/animals/AnimalCyclesTab.h"
#include "ui/animals/AnimalDetailHeader.h"
#include "ui/animals/AnimalDetailRecords.h"
#include "ui/kit/Badge.h"
#include "ui/kit/DateFormats.h"
#include "ui/kit/RecordTableView.h"
#include "ui/kit/StatusChip.h"

#include <QClipboard>
#include <QPushButton>
#include <QStackedWidget>

using namespace hestal;
using namespace hestal::test;
using ui::AnimalDetailScreen;

// Each test builds its own fixture, stores an animal, opens its detail page and reads the widgets
// by object name.
class TestAnimalDetail : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void missingAnimalLeadsToList_data();
    void missingAnimalLeadsToList();
    void failedReadOffersRetry();
    void headerAndTopBar();
    void unnamedAnimalAndTagCopy();
    void nextAction_data();
    void nextAction();
    void tabsFollowSex_data();
    void tabsFollowSex();
    void ageText_data();
    void ageText();
    void statusOutsideVocabulary_data();
    void statusOutsideVocabulary();
    void parents();
    void farm_data();
    void farm();
    void recordTabsReachEveryRecord_data();
    void recordTabsReachEveryRecord();
    void healthRows();
    void milkSessionAndQuantity();
};

namespace {
// Builds the fields for a named animal, female unless another sex is given.
QJsonObject cow(const QString &name, const QString &sex = QStringLiteral("femelle"))
{
    return {{QStringLiteral("name"), name}, {QStringLiteral("sex"), sex}};
}

// Every row of a record tab, fetched as scrolling to the end would.
void scrollToEnd(ui::RecordTableView *view)
{
    // The guard caps the loop at 100 rounds, so a model that keeps reporting more rows cannot hang
    // the test; each round scrolls and then asks the root index for the next batch.
    for (int guard = 0; guard < 100 && view->model()->canFetchMore({}); ++guard) {
        view->scrollToBottom();
        view->model()->fetchMore({});
    }
}
} // namespace

// Both a missing id and an id with no stored animal must send the router back to the list.
void TestAnimalDetail::missingAnimalLeadsToList_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("no id") << QStringLiteral("/animals/detail");
    QTest::newRow("unknown id") << QStringLiteral("/animals/detail?id=no-such-animal");
}

void TestAnimalDetail::missingAnimalLeadsToList()
{
    QFETCH(QString, address);
    UiFixture f;
    auto window = f.window(address);
    // The redirect is not immediate, so QTRY_COMPARE polls the router until the path matches.
    QTRY_COMPARE(window->router().current().path, QStringLiteral("/animals"));
}

void TestAnimalDetail::failedReadOffersRetry()
{
    UiFixture f;
    const QString id = addAnimal(f, cow(QStringLiteral("Yasmine")));
    // The table is out of reach for the page's read, as a damaged or locked file would be.
    f.database.db().execute(QStringLiteral("ALTER TABLE animals RENAME TO animals_away"));
    // The page opens while the table is renamed away, so its read fails and the error panel
    // replaces the content.
    DetailPage page = openDetail(f, id);
    QVERIFY(page.screen);
    FIND(QWidget, error, page.screen, QStringLiteral("animalDetailError"));
    QVERIFY(error->isVisible());
    QCOMPARE(labelText(error, QStringLiteral("animalDetailErrorText")),
             QStringLiteral("Impossible de charger cet animal."));
    FIND(QPushButton, edit, page.screen, QStringLiteral("animalDetailEdit"));
    // While the page is in error, the edit button stays hidden.
    QVERIFY(!edit->isVisible());

    // The table is restored before the retry, so the second read can succeed.
    f.database.db().execute(QStringLiteral("ALTER TABLE animals_away RENAME TO animals"));
    FIND(QPushButton, retry, error, QStringLiteral("animalDetailRetry"));
    QCOMPARE(retry->text(), QStringLiteral("Réessayer"));
    QTest::mouseClick(retry, Qt::LeftButton);
    // Grey blocks stand in while the read runs again.
    FIND(QWidget, loading, page.screen, QStringLiteral("animalDetailLoading"));
    QVERIFY(loading->isVisible());
    QCOMPARE(loading->findChildren<QWidget *>(QStringLiteral("placeholderCard")).size(), 3);
    // The read runs again in the background, and this polls until it ends.
    QTRY_VERIFY(!page.screen->isLoading());
    QCOMPARE(labelText(page.screen, QStringLiteral("animalDetailName")), QStringLiteral("Yasmine"));
    // This is the same edit button found earlier, shown again once the read succeeds.
    QVERIFY(edit->isVisible());

    // The error panel also offers a way back to the list, checked here by its text.
    FIND(QPushButton, back, page.screen, QStringLiteral("animalDetailErrorBack"));
    QCOMPARE(back->text(), QStringLiteral("Retour à la liste"));
}

void TestAnimalDetail::headerAndTopBar()
{
    UiFixture f;
    QJsonObject fields = cow(QStringLiteral("Yasmine"));
    fields.insert(QStringLiteral("race"), QStringLiteral("Holstein"));
    fields.insert(QStringLiteral("boucle_number"), QStringLiteral("DZ-0012-2024"));
    fields.insert(QStringLiteral("status"), QStringLiteral("pregnant"));
    const QString id = addAnimal(f, fields);
    DetailPage page = openDetail(f, id);
    QVERIFY(page.screen);
    AnimalDetailScreen *s = page.screen;
    QCOMPARE(labelText(s, QStringLiteral("animalDetailTitle")), QStringLiteral("Yasmine"));
    FIND(QPushButton, back, s, QStringLiteral("animalDetailBack"));
    QCOMPARE(back->text(), QStringLiteral("Animaux"));
    FIND(QPushButton, remove, s, QStringLiteral("animalDetailDelete"));
    // The delete button carries a danger property.
    QCOMPARE(remove->property("danger").toBool(), true);
    QCOMPARE(labelText(s, QStringLiteral("animalDetailSex")), QStringLiteral("♀"));
    FIND(QLabel, avatar, s, QStringLiteral("animalDetailAvatar"));
    QVERIFY(!avatar->pixmap().isNull());
    FIND(ui::Badge, breed, s, QStringLiteral("animalDetailBreed"));
    QCOMPARE(breed->text(), QStringLiteral("Holstein"));
    FIND(ui::StatusChip, status, s, QStringLiteral("animalDetailStatus"));
    QCOMPARE(status->text(), QStringLiteral("Gestante"));
    // The pregnant status maps to its label and to a colour of its own on the chip.
    QCOMPARE(status->color(), QColor(0x16, 0xa3, 0x4a));
    FIND(QPushButton, tag, s, QStringLiteral("animalDetailTag"));
    QCOMPARE(tag->text(), QStringLiteral("DZ-0012-2024"));
    FIND(ui::Badge, pending, s, QStringLiteral("animalDetailPending"));
    // The animal was just created and never synced, so the pending badge shows; the unnamed-animal
    // test sets is_synced to 1 and sees it hidden.
    QVERIFY(pending->isVisible());
    // The trail's sign points from the herd to the animal, both ways of reading.
    QCOMPARE(labelText(s, QStringLiteral("animalDetailSeparator")), QStringLiteral("›"));
    // Switching the window to right-to-left flips the separator, and switching back restores it,
    // so the sign follows the layout direction both ways.
    page.window->setLayoutDirection(Qt::RightToLeft);
    QCOMPARE(labelText(s, QStringLiteral("animalDetailSeparator")), QStringLiteral("‹"));
    page.window->setLayoutDirection(Qt::LeftToRight);
    QCOMPARE(labelText(s, QStringLiteral("animalDetailSeparator")), QStringLiteral("›"));

    // The back button returns to the animal list.
    QTest::mouseClick(back, Qt::LeftButton);
    QTRY_COMPARE(page.window->router().current().path, QStringLiteral("/animals"));
}

void TestAnimalDetail::unnamedAnimalAndTagCopy()
{
    UiFixture f;
    QJsonObject fields{{QStringLiteral("boucle_number"), QStringLiteral("DZ-77")},
                       {QStringLiteral("sex"), QStringLiteral("mâle")}};
    const QString id = addAnimal(f, fields);
    f.database.db().execute(QStringLiteral("UPDATE animals SET is_synced = 1"));
    DetailPage page = openDetail(f, id);
    QVERIFY(page.screen);
    AnimalDetailScreen *s = page.screen;
    // With no name, the title falls back to the tag number.
    QCOMPARE(labelText(s, QStringLiteral("animalDetailTitle")), QStringLiteral("DZ-77"));
    FIND(QLabel, name, s, QStringLiteral("animalDetailName"));
    QCOMPARE(name->text(), QStringLiteral("Sans nom"));
    QVERIFY(name->font().italic());
    QCOMPARE(labelText(s, QStringLiteral("animalDetailSex")), QStringLiteral("♂"));
    FIND(ui::Badge, breed, s, QStringLiteral("animalDetailBreed"));
    QVERIFY(!breed->isVisible());
    FIND(ui::Badge, pending, s, QStringLiteral("animalDetailPending"));
    QVERIFY(!pending->isVisible());

    FIND(ui::AnimalDetailHeader, header, s, QStringLiteral("animalDetailHeader"));
    // The copied confirmation is shortened so that QTRY_VERIFY sees it hide within its wait.
    header->setCopiedDuration(40);
    FIND(QPushButton, tag, s, QStringLiteral("animalDetailTag"));
    QCOMPARE(tag->toolTip(), QStringLiteral("Cliquer pour copier"));
    FIND(QLabel, copied, s, QStringLiteral("animalDetailCopied"));
    QVERIFY(!copied->isVisible());
    // Clicking the tag puts its text on the system clipboard and shows the confirmation at once.
    QTest::mouseClick(tag, Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("DZ-77"));
    QVERIFY(copied->isVisible());
    QCOMPARE(copied->text(), QStringLiteral("Copié !"));
    QTRY_VERIFY(!copied->isVisible());
}

void TestAnimalDetail::nextAction_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("text"); // empty: no banner
    QTest::addColumn<bool>("critical");
    // Repeat breeder and abortion are the critical cases; heifer and pregnant give advice without
    // the critical flag.
    QTest::newRow("repeat breeder") << "repeat_breeder"
                                    << "Bilan de fertilité — plus de 3 IA sans gestation." << true;
    QTest::newRow("abortion") << "abortion"
                              << "Contrôle vétérinaire post-avortement." << true;
    QTest::newRow("heifer") << "heifer"
                            << "Surveiller l'âge de mise à la reproduction (15–18 mois)." << false;
    QTest::newRow("pregnant") << "pregnant"
                              << "Planifier le tarissement puis le vêlage." << false;
    // The upper-case codes SICK and ACTIVE, as a server may send them, get no banner.
    QTest::newRow("sick") << "SICK"
                          << "" << false;
    QTest::newRow("server active") << "ACTIVE"
                                   << "" << false;
}

void TestAnimalDetail::nextAction()
{
    QFETCH(QString, status);
    QFETCH(QString, text);
    QFETCH(bool, critical);
    UiFixture f;
    QJsonObject fields = cow(QStringLiteral("Yasmine"));
    fields.insert(QStringLiteral("status"), status);
    DetailPage page = openDetail(f, addAnimal(f, fields));
    QVERIFY(page.screen);
    FIND(QFrame, banner, page.screen, QStringLiteral("animalDetailBanner"));
    // The banner shows exactly when a text is expected; with none, its labels are not checked.
    QCOMPARE(banner->isVisible(), !text.isEmpty());
    if (text.isEmpty())
        return;
    QCOMPARE(labelText(banner, QStringLiteral("animalDetailBannerTitle")),
             QStringLiteral("Prochaine action recommandée"));
    QCOMPARE(labelText(banner, QStringLiteral("animalDetailBannerText")), text);
    QCOMPARE(banner->property("critical").toBool(), critical);
}

void TestAnimalDetail::tabsFollowSex_data()
{
    QTest::addColumn<QString>("sex");
    QTest::addColumn<QStringList>("tabs");
    // texts builds the list of expected tab keys in the order the strip is probed below.
    QTest::newRow("female") << "femelle" << texts({"overview", "health", "milk", "cycles"});
    QTest::newRow("male") << "mâle" << texts({"overview", "health"});
}

void TestAnimalDetail::tabsFollowSex()
{
    QFETCH(QString, sex);
    QFETCH(QStringList, tabs);
    UiFixture f;
    const QString id = addAnimal(f, cow(QStringLiteral("Nour"), sex));
    // Only the cow gets a cycle, because only the female page offers a cycles tab to open.
    if (sex == QLatin1String("femelle"))
        f.store.cycles.create({{QStringLiteral("animal_id"), id},
                               {QStringLiteral("calving_date"), QStringLiteral("2024-01-01")}});
    // Three health records on the 1st, 2nd and 3rd of January give the health count of 3 that both
    // sexes show.
    for (int i = 0; i < 3; ++i)
        f.store.sante.create({{QStringLiteral("animal_id"), id},
                              {QStringLiteral("date"), QStringLiteral("2024-01-0%1").arg(i + 1)},
                              {QStringLiteral("type"), QStringLiteral("visite")}});
    DetailPage page = openDetail(f, id);
    QVERIFY(page.screen);
    FIND(QWidget, strip, page.screen, QStringLiteral("animalDetailTabs"));
    QStringList shown;
    // Each of the four possible tab buttons is looked up, so a male page must lack both milk and
    // cycles.
    for (const char *key : {"overview", "health", "milk", "cycles"})
        if (strip->findChild<QPushButton *>(QStringLiteral("tab_") + QLatin1String(key)))
            shown << QLatin1String(key);
    QCOMPARE(shown, tabs);
    QCOMPARE(labelText(strip, QStringLiteral("tabCount_health")), QStringLiteral("3"));
    FIND(QStackedWidget, pages, page.screen, QStringLiteral("animalDetailPages"));
    // Whatever the sex, the page opens on the overview.
    QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("animalDetailOverview"));
    if (tabs.contains(QStringLiteral("milk"))) {
        FIND(QLabel, milkCount, strip, QStringLiteral("tabCount_milk"));
        // No milk record was stored, and the milk tab shows no count label.
        QVERIFY(!milkCount->isVisible());
        FIND(QPushButton, cycles, strip, QStringLiteral("tab_cycles"));
        QTest::mouseClick(cycles, Qt::LeftButton);
        // Clicking the cycles tab switches the stack to the page that hosts the cycles tab.
        QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("cyclesHost"));
        // The page holds the cow's cycles tab, which reads her cycle once shown.
        FIND(ui::AnimalCyclesTab, cyclesTab, pages->currentWidget(), QStringLiteral("animalCyclesTab"));
        // The hosted tab reads its cycles on its own, so this polls until that read finishes.
        QTRY_VERIFY(!cyclesTab->isLoading());
        QCOMPARE(cyclesTab->cycles().size(), 1);
        FIND(QLabel, count, cyclesTab, QStringLiteral("cyclesCount"));
        QCOMPARE(count->text(), QStringLiteral("1 cycle au total"));
    }
}

void TestAnimalDetail::ageText_data()
{
    // The clock reads 2024-03-05 08:15 UTC; a month is 30.5 days.
    QTest::addColumn<int>("daysAgo"); // -1: no birth date
    QTest::addColumn<QString>("age");
    // 915 days over 30.5 is 30 months, shown as 2 years and 6 months.
    QTest::newRow("30 months") << 915 << "2 ans 6 mois";
    // 702 days gives 23.01 months, which stays in months because it is below 24.
    QTest::newRow("23 months") << 702 << "23 mois";
    // 732 days over 30.5 is exactly 24 months, the first count written in years, with 0 months
    // left over.
    QTest::newRow("24 months") << 732 << "2 ans 0 mois";
    // 30 days is 0.98 of a month, which rounds down to 0.
    QTest::newRow("a day short of a month") << 30 << "0 mois";
    QTest::newRow("no birth date") << -1 << "—";
}

void TestAnimalDetail::ageText()
{
    QFETCH(int, daysAgo);
    QFETCH(QString, age);
    UiFixture f;
    QJsonObject fields = cow(QStringLiteral("Yasmine"));
    // A negative daysAgo leaves birth_date out, so the age shows the dash.
    if (daysAgo >= 0)
        fields.insert(QStringLiteral("birth_date"), f.clock.today().addDays(-daysAgo).toString(Qt::ISODate));
    DetailPage page = openDetail(f, addAnimal(f, fields));
    QVERIFY(page.screen);
    QCOMPARE(labelText(page.screen, QStringLiteral("animalDetailValue_age")), age);
    // The clock's 2024-03-05, less 731 days to 2022-03-05 and 184 more, gives 2021-09-02 as the
    // long French date.
    if (daysAgo == 915)
        QCOMPARE(labelText(page.screen, QStringLiteral("animalDetailValue_birth_date")),
                 QStringLiteral("02 septembre 2021"));
}

void TestAnimalDetail::statusOutsideVocabulary_data()
{
    QTest::addColumn<QString>("stored"); // empty: NULL
    QTest::addColumn<QString>("label");
    QTest::newRow("unknown code") << "en_observation"
                                  << "en_observation";
    QTest::newRow("no status") << ""
                               << "—";
}

void TestAnimalDetail::statusOutsideVocabulary()
{
    QFETCH(QString, stored);
    QFETCH(QString, label);
    UiFixture f;
    const QString id = addAnimal(f, cow(QStringLiteral("Yasmine")));
    f.database.db().execute(QStringLiteral("UPDATE animals SET status = ?1 WHERE id = ?2"),
                            {stored.isEmpty() ? QVariant() : QVariant(stored), id});
    DetailPage page = openDetail(f, id);
    QVERIFY(page.screen);
    // Both the overview chip and the header chip fall back to the same text and the same grey: the
    // raw code when it is unknown, and a dash when there is none.
    for (const char *name : {"animalDetailOverviewStatus", "animalDetailStatus"}) {
        FIND(ui::StatusChip, chip, page.screen, QLatin1String(name));
        QCOMPARE(chip->text(), label);
        QCOMPARE(chip->color(), QColor(0x6b, 0x72, 0x80));
    }
    FIND(QFrame, banner, page.screen, QStringLiteral("animalDetailBanner"));
    // No status in the vocabulary means no next-action banner.
    QVERIFY(!banner->isVisible());
}

void TestAnimalDetail::parents()
{
    UiFixture f;
    QJsonObject bull = cow(QStringLiteral("Sultan"), QStringLiteral("mâle"));
    bull.insert(QStringLiteral("race"), QStringLiteral("Montbéliarde"));
    const QString father = addAnimal(f, bull);
    QJsonObject calf = cow(QStringLiteral("Perle"));
    calf.insert(QStringLiteral("father_id"), father);
    const QString id = addAnimal(f, calf);
    DetailPage page = openDetail(f, id);
    QVERIFY(page.screen);
    // The father is stored locally, so his name and breed are read from his own row.
    QCOMPARE(labelText(page.screen, QStringLiteral("animalDetailValue_father")), QStringLiteral("Sultan"));
    QCOMPARE(labelText(page.screen, QStringLiteral("animalDetailValue_father_race")),
             QStringLiteral("Montbéliarde"));
    FIND(QLabel, mother, page.screen, QStringLiteral("animalDetailValue_mother"));
    // No mother_id was set, so the mother reads as not given, in italics.
    QCOMPARE(mother->text(), QStringLiteral("Non renseignée"));
    QVERIFY(mother->font().italic());

    // A father known by id only (not stored here) shows the start of that id.
    QJsonObject orphan = cow(QStringLiteral("Lune"));
    orphan.insert(QStringLiteral("father_id"), QStringLiteral("7f3c2a9e-41d0-4b8e-9a55-0c1d2e3f4a5b"));
    DetailPage second = openDetail(f, addAnimal(f, orphan));
    QVERIFY(second.screen);
    // The father id matches no local animal, so only its first ten characters are shown.
    QCOMPARE(labelText(second.screen, QStringLiteral("animalDetailValue_father")),
             QStringLiteral("7f3c2a9e-4"));
    // Without a local father row, no father-breed row is built at all.
    QVERIFY(!second.screen->findChild<QLabel *>(QStringLiteral("animalDetailValue_father_race")));
}

void TestAnimalDetail::farm_data()
{
    QTest::addColumn<QString>("farm"); // "kept" or "deleted"
    QTest::newRow("farm") << "kept";
    QTest::newRow("farm deleted on the server") << "deleted";
}

void TestAnimalDetail::farm()
{
    QFETCH(QString, farm);
    UiFixture f;
    QJsonObject fields = cow(QStringLiteral("Yasmine"));
    const QString farmId = f.store.elevages
                               .create({{QStringLiteral("name"), QStringLiteral("Ferme Benali")},
                                        {QStringLiteral("wilaya"), QStringLiteral("Blida")},
                                        {QStringLiteral("baladiya"), QStringLiteral("Bouinan")}})
                               .value(QStringLiteral("id"))
                               .toString();
    fields.insert(QStringLiteral("elevage_id"), farmId);
    const QString id = addAnimal(f, fields);
    // A pull marks a farm the server deleted; its animals keep pointing at it.
    if (farm == QLatin1String("deleted"))
        f.database.db().execute(
            QStringLiteral("UPDATE elevages SET deleted_at = '2024-03-01T10:00:00.000Z' WHERE id = ?1"),
            {farmId});
    DetailPage page = openDetail(f, id);
    QVERIFY(page.screen);
    AnimalDetailScreen *s = page.screen;
    if (farm == QLatin1String("deleted")) {
        // A farm with deleted_at set shows dashes for farm and location, and no farm button, even
        // though the animal's elevage_id still points at it.
        QCOMPARE(labelText(s, QStringLiteral("animalDetailValue_farm")), QStringLiteral("—"));
        QCOMPARE(labelText(s, QStringLiteral("animalDetailValue_location")), QStringLiteral("—"));
        QVERIFY(!s->findChild<QPushButton *>(QStringLiteral("animalDetailFarm")));
        return;
    }
    QCOMPARE(labelText(s, QStringLiteral("animalDetailValue_farm")), QStringLiteral("Ferme Benali"));
    // The location is built as baladiya, then wilaya.
    QCOMPARE(labelText(s, QStringLiteral("animalDetailValue_location")), QStringLiteral("Bouinan, Blida"));
    FIND(QPushButton, button, s, QStringLiteral("animalDetailFarm"));
    QCOMPARE(button->text(), QStringLiteral("Ferme"));
    QTest::mouseClick(button, Qt::LeftButton);
    // The farm button opens the farm detail page with the farm's id as the route parameter.
    QTRY_COMPARE(page.window->router().current().path, QStringLiteral("/elevages/detail"));
    QCOMPARE(page.window->router().current().param(QStringLiteral("id")), farmId);
}

void TestAnimalDetail::recordTabsReachEveryRecord_data()
{
    QTest::addColumn<QString>("tab");
    QTest::addColumn<int>("records");
    QTest::addColumn<QString>("countText");
    // More than the 200 newest rows a plain list read gives.
    QTest::newRow("health, many") << "health" << 230 << "230 entrées";
    QTest::newRow("health, seven") << "health" << 7 << "7 entrées";
    QTest::newRow("health, one") << "health" << 1 << "1 entrée";
    QTest::newRow("health, none") << "health" << 0 << "0 entrées";
    QTest::newRow("milk, many") << "milk" << 260 << "260 entrées";
    QTest::newRow("milk, none") << "milk" << 0 << "0 entrées";
}

void TestAnimalDetail::recordTabsReachEveryRecord()
{
    QFETCH(QString, tab);
    QFETCH(int, records);
    QFETCH(QString, countText);
    UiFixture f;
    const QString id = addAnimal(f, cow(QStringLiteral("Yasmine")));
    const QString other = addAnimal(f, cow(QStringLiteral("Voisine")));
    const QDate first(2023, 1, 1);
    for (int i = 0; i < records; ++i) {
        // One record per day from 2023-01-01, so the newest is first.addDays(records - 1) and the
        // oldest is the first day.
        const QString date = first.addDays(i).toString(Qt::ISODate);
        if (tab == QLatin1String("health"))
            f.store.sante.create({{QStringLiteral("animal_id"), id},
                                  {QStringLiteral("date"), date},
                                  {QStringLiteral("type"), QStringLiteral("visite")}});
        else
            f.store.milk.create({{QStringLiteral("animal_id"), id},
                                 {QStringLiteral("date"), date},
                                 {QStringLiteral("quantity"), 10 + i % 7}});
    }
    // Another cow's records stay off this page.
    f.store.sante.create({{QStringLiteral("animal_id"), other},
                          {QStringLiteral("date"), QStringLiteral("2025-01-01")},
                          {QStringLiteral("type"), QStringLiteral("visite")}});
    // These records of another cow are dated 2025, newer than any of the tested cow's, so if the
    // tab leaked them they would show on top and change the count.
    f.store.milk.create({{QStringLiteral("animal_id"), other},
                         {QStringLiteral("date"), QStringLiteral("2025-01-01")},
                         {QStringLiteral("quantity"), 3}});
    DetailPage page = openDetail(f, id);
    QVERIFY(page.screen);
    const QString card = tab == QLatin1String("health") ? QStringLiteral("animalDetailHealth")
                                                        : QStringLiteral("animalDetailMilk");
    FIND(QPushButton, button, page.screen, QStringLiteral("tab_") + tab);
    QTest::mouseClick(button, Qt::LeftButton);
    FIND(ui::AnimalDetailRecords, records_, page.screen, card);
    QVERIFY(records_->isVisible());
    QCOMPARE(labelText(records_, card + QStringLiteral("Count")), countText);
    FIND(QWidget, empty, records_, card + QStringLiteral("Empty"));
    // The empty state shows only when there are no records, and its heading depends on the tab.
    QCOMPARE(empty->isVisible(), records == 0);
    if (records == 0) {
        QCOMPARE(labelText(empty, QStringLiteral("emptyHeading")),
                 tab == QLatin1String("health") ? QStringLiteral("Aucun dossier santé enregistré")
                                                : QStringLiteral("Aucune production laitière enregistrée"));
        return;
    }
    FIND(ui::RecordTableView, view, records_, card + QStringLiteral("Table"));
    QVERIFY(view->isVisible());
    // The model fetches rows in batches as the view scrolls, so every batch is loaded before the
    // rows are counted.
    scrollToEnd(view);
    QCOMPARE(view->model()->rowCount(), records);
    // Newest first, down to the oldest.
    QCOMPARE(view->model()->index(0, 0).data().toString(),
             ui::DateFormats(QStringLiteral("fr")).longDate(first.addDays(records - 1)));
    QCOMPARE(view->model()->index(records - 1, 0).data().toString(), QStringLiteral("01 janvier 2023"));
}

void TestAnimalDetail::healthRows()
{
    UiFixture f;
    // A male animal is used because the health tab is shown for both sexes.
    const QString id = addAnimal(f, cow(QStringLiteral("Yasmine"), QStringLiteral("mâle")));
    const QString visit = f.store.sante
                              .create({{QStringLiteral("animal_id"), id},
                                       {QStringLiteral("date"), QStringLiteral("2024-02-01")},
                                       {QStringLiteral("type"), QStringLiteral("traitement")}})
                              .value(QStringLiteral("id"))
                              .toString();
    f.store.sante.create({{QStringLiteral("animal_id"), id},
                          {QStringLiteral("date"), QStringLiteral("2024-01-10")},
                          {QStringLiteral("type"), QStringLiteral("boiterie")},
                          {QStringLiteral("description"), QStringLiteral("Boiterie")}});
    // Pulled events carry the diagnosis, the treatment and a consultation date.
    f.database.db().execute(
        QStringLiteral("UPDATE sante_records SET consultation_date = '2024-02-03', "
                       "disease_type = 'mammite', treatment = 'Antibiotique', status = 'closed' "
                       "WHERE id = ?1"),
        {visit});
    f.database.db().execute(QStringLiteral("UPDATE sante_records SET status = 'en_cours' WHERE id != ?1"),
                            {visit});
    DetailPage page = openDetail(f, id);
    QVERIFY(page.screen);
    FIND(QPushButton, button, page.screen, QStringLiteral("tab_health"));
    QTest::mouseClick(button, Qt::LeftButton);
    FIND(ui::RecordTableView, view, page.screen, QStringLiteral("animalDetailHealthTable"));
    const auto cell = [view](int row, int column) {
        return view->model()->index(row, column).data().toString();
    };
    // The first record sorts first by its consultation date, 3 February, which is shown in place
    // of its record date; its disease type replaces its type, and its missing description shows as
    // a dash.
    QCOMPARE((QStringList{cell(0, 0), cell(0, 1), cell(0, 2), cell(0, 3), cell(0, 4)}),
             texts({"03 février 2024", "mammite", "—", "Antibiotique", "Clôturé"}));
    // The second record has no pulled columns, so its type, description and a dash for treatment
    // are shown, and en_cours reads as En Cours.
    QCOMPARE((QStringList{cell(1, 0), cell(1, 1), cell(1, 2), cell(1, 3), cell(1, 4)}),
             texts({"10 janvier 2024", "boiterie", "Boiterie", "—", "En Cours"}));
    const QColor closed = view->model()->index(0, 4).data(Qt::ForegroundRole).value<QColor>();
    const QColor open = view->model()->index(1, 4).data(Qt::ForegroundRole).value<QColor>();
    // A closed and an open status are drawn in different colours.
    QVERIFY(closed != open);
}

void TestAnimalDetail::milkSessionAndQuantity()
{
    UiFixture f;
    const QString id = addAnimal(f, cow(QStringLiteral("Yasmine")));
    const auto yield = [&](const QString &date, const QString &session) {
        return f.store.milk
            .create({{QStringLiteral("animal_id"), id},
                     {QStringLiteral("date"), date},
                     {QStringLiteral("quantity"), 12.5},
                     {QStringLiteral("session"), session}})
            .value(QStringLiteral("id"))
            .toString();
    };
    const QString pulled = yield(QStringLiteral("2024-03-04"), QStringLiteral("matin"));
    // This yield has no pulled columns and keeps the upper-case session MORNING.
    yield(QStringLiteral("2024-03-03"), QStringLiteral("MORNING"));
    // A yield pulled from the server carries its slot twice; the milk screen then moves it to the
    // evening through `session`, the column its form edits.
    f.database.db().execute(
        QStringLiteral("UPDATE milk_productions SET milking_slot = 'matin', quantity_type = 'kg', "
                       "milking_type = 'MANUAL' WHERE id = ?1"),
        {pulled});
    // The update writes only session, while milking_slot still holds matin.
    f.store.milk.update(pulled, {{QStringLiteral("session"), QStringLiteral("EVENING")}});
    DetailPage page = openDetail(f, id);
    QVERIFY(page.screen);
    FIND(QPushButton, button, page.screen, QStringLiteral("tab_milk"));
    QTest::mouseClick(button, Qt::LeftButton);
    FIND(ui::RecordTableView, view, page.screen, QStringLiteral("animalDetailMilkTable"));
    const auto cell = [view](int row, int column) {
        return view->model()->index(row, column).data().toString();
    };
    // The evening label shows that session wins over milking_slot, and the kg unit comes from
    // quantity_type.
    QCOMPARE((QStringList{cell(0, 0), cell(0, 1), cell(0, 2), cell(0, 3)}),
             texts({"04 mars 2024", "12.5 kg", "Soir", "MANUAL"}));
    // The record without a quantity_type is shown in liters, and MORNING reads as Matin.
    QCOMPARE((QStringList{cell(1, 0), cell(1, 1), cell(1, 2), cell(1, 3)}),
             texts({"03 mars 2024", "12.5 liter", "Matin", "AM"}));
}

QTEST_MAIN(TestAnimalDetail)
#include "tst_animal_detail.moc"
