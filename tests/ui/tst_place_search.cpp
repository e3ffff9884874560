// The kit's location inputs: the place search box (quiet time, minimum length, the request it
// sends, failures that leave the form as it was), the position picker (platform positioning and
// its failures) and the cascading wilaya → daïra → commune choice online and offline.
#include "TestSupport.h"
#include "core/state/AppState.h"
#include "core/state/KeyValueFile.h"
#include "core/state/SecretStore.h"
#include "ui/kit/LocationPicker.h"
#include "ui/kit/PlaceSearch.h"
#include "ui/kit/RegionCascade.h"
#include "ui/kit/map/GeoMap.h"

#include <QApplication>
#include <QComboBox>
#include <QGeoPositionInfoSource>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMutex>
#include <QSemaphore>
#include <QSignalSpy>
#include <QToolButton>
#include <QUrlQuery>
#include <QtTest>

using namespace hestal;
using namespace hestal::ui;

namespace {

// Answers every request through `answer` and records it; `hold` keeps answers back until
// released, as a server that does not answer.
struct FakePlaces {
    // Both send() and count() take this lock, so the request list and the swapped-in answer are
    // never read and written at the same time by the transport and the test.
    QMutex mutex;
    // Requests are appended in arrival order, before any waiting on hold, so a request that is
    // being held back is already counted.
    QList<HttpRequest> requests;
    // The tests replace this between searches; send() copies it under the lock, so a replacement
    // affects only requests that arrive afterwards.
    std::function<Result<HttpResponse>(const HttpRequest &)> answer;
    // A gate with 1,000,000 permits. send() takes one and returns it at once, so normally it never
    // waits. When a test acquires all 1,000,000, the count drops to 0 and every send() blocks in
    // acquire() until the test releases them.
    QSemaphore hold{1000000};

    class Transport final : public HttpTransport {
    public:
        explicit Transport(FakePlaces &owner) : m_owner(owner) {}
        // Records the request, copies the current answer, passes through the hold gate, then
        // answers with the copy.
        Result<HttpResponse> send(const HttpRequest &request) override
        {
            // A local copy lets the lock be dropped before blocking on hold or running the answer,
            // so count() stays usable while a request is held.
            std::function<Result<HttpResponse>(const HttpRequest &)> answer;
            {
                QMutexLocker lock(&m_owner.mutex);
                m_owner.requests.append(request);
                answer = m_owner.answer;
            }
            // Acquire then release: this passes straight through unless the test holds every
            // permit, in which case it waits there.
            m_owner.hold.acquire();
            m_owner.hold.release();
            // Called outside the lock with the copy taken on entry, so a swap made while this
            // request was held does not change its answer.
            return answer(request);
        }

    private:
        FakePlaces &m_owner;
    };

    // Locked read, since the request list is appended from send().
    int count()
    {
        QMutexLocker lock(&mutex);
        return int(requests.size());
    }
};

// Builds a JSON array of n places whose lat and lon are strings. For example, i = 1 gives place_id
// 101, lat "36.2", lon "3.2" and "Lieu 1, Algérie", which are the values the click test expects
// for row 1.
QByteArray placesJson(int n)
{
    QJsonArray places;
    for (int i = 0; i < n; ++i)
        places.append(
            QJsonObject{{QStringLiteral("place_id"), 100 + i},
                        {QStringLiteral("lat"), QStringLiteral("36.%1").arg(i + 1)},
                        {QStringLiteral("lon"), QStringLiteral("3.%1").arg(i + 1)},
                        {QStringLiteral("display_name"), QStringLiteral("Lieu %1, Algérie").arg(i)}});
    return QJsonDocument(places).toJson(QJsonDocument::Compact);
}

// A position source that answers each request as told.
class FakeSource final : public QGeoPositionInfoSource {
public:
    // Static, so a test can choose the outcome before the picker builds its source through the
    // factory.
    enum class Outcome { Position, Failure };
    static inline Outcome next = Outcome::Position;
    // -1 means requestUpdate() has not been called since the test last reset it.
    static inline int lastTimeout = -1;
    static inline PositioningMethods lastMethods = NoPositioningMethods;

    explicit FakeSource(QObject *parent) : QGeoPositionInfoSource(parent) {}
    // Only requestUpdate() does anything; the other overrides return neutral values so the source
    // reports all methods and no error.
    QGeoPositionInfo lastKnownPosition(bool) const override { return {}; }
    PositioningMethods supportedPositioningMethods() const override { return AllPositioningMethods; }
    int minimumUpdateInterval() const override { return 0; }
    Error error() const override { return NoError; }
    void startUpdates() override {}
    void stopUpdates() override {}
    // Stores the timeout and the preferred methods at the moment of the request, so the test can
    // check what the picker asked for.
    void requestUpdate(int timeout) override
    {
        lastTimeout = timeout;
        lastMethods = preferredPositioningMethods();
        // The answer is posted to the event loop instead of being emitted inside requestUpdate().
        // As a result, right after the click the picker is still waiting and its button can be
        // seen disabled.
        QTimer::singleShot(0, this, [this] {
            if (next == Outcome::Position)
                Q_EMIT positionUpdated(
                    QGeoPositionInfo(QGeoCoordinate(35.6971, -0.6308), QDateTime::currentDateTime()));
            else
                Q_EMIT errorOccurred(UpdateTimeoutError);
        });
    }
};

} // namespace

class TestPlaceSearch : public QObject {
    Q_OBJECT

    FakePlaces *m_places = nullptr;

    // The 20 ms quiet time is short enough that the 60 to 80 ms waits below cover it. The widget
    // is shown so that list visibility means something.
    std::unique_ptr<PlaceSearch> makeSearch()
    {
        auto search = std::make_unique<PlaceSearch>();
        search->setDebounceInterval(20);
        search->show();
        return search;
    }

private Q_SLOTS:
    // Each test gets a fresh fake whose default answer holds 6 places, one more than the list is
    // expected to show.
    void init()
    {
        m_places = new FakePlaces;
        m_places->answer = [](const HttpRequest &) { return HttpResponse{200, placesJson(6)}; };
        // Copied into a local so the factory lambda captures the pointer value and not the test
        // object.
        FakePlaces *places = m_places;
        places::setService(QStringLiteral("http://127.0.0.1:9/geo/"),
                           [places] { return std::make_unique<FakePlaces::Transport>(*places); });
    }
    // The service is reset before the fake is deleted, so no factory is left pointing at freed
    // memory.
    void cleanup()
    {
        places::setService({}, {});
        delete m_places;
        m_places = nullptr;
    }

    // Two characters ask nothing; the third asks once the typing has paused, with the service's
    // keys and the app's User-Agent, and at most five places are offered.
    void thirdCharacterSearchesAfterQuiet()
    {
        auto search = makeSearch();
        QTest::keyClicks(search->input(), QStringLiteral("Bl"));
        // 80 ms is well past the 20 ms quiet time, so the zero count shows that two characters
        // never ask.
        QTest::qWait(80);
        QCOMPARE(m_places->count(), 0);
        QVERIFY(!search->list()->isVisible());

        QTest::keyClicks(search->input(), QStringLiteral("i"));
        QCOMPARE(m_places->count(), 0); // not before the quiet time
        // QTRY keeps polling through the quiet time and the reply. The count of 5 shows the six
        // returned places are cut to kMaxResults.
        QTRY_COMPARE(search->list()->count(), PlaceSearch::kMaxResults);
        QCOMPARE(m_places->count(), 1);

        const HttpRequest request = m_places->requests.first();
        QCOMPARE(request.url.path(), QStringLiteral("/geo/search"));
        const QUrlQuery query(request.url);
        QCOMPARE(query.queryItemValue(QStringLiteral("format")), QStringLiteral("json"));
        QCOMPARE(query.queryItemValue(QStringLiteral("q")), QStringLiteral("Bli"));
        QCOMPARE(query.queryItemValue(QStringLiteral("addressdetails")), QStringLiteral("1"));
        QCOMPARE(query.queryItemValue(QStringLiteral("limit")), QStringLiteral("5"));
        // The whole header list is compared, so any header besides the User-Agent fails the test.
        QCOMPARE(request.headers, (QList<QPair<QByteArray, QByteArray>>{{"User-Agent", "MevraApp/1.0"}}));
        QVERIFY(search->list()->isVisible());
        // Waits for the search to finish before editing again, so the backspace below is not mixed
        // up with a request still in progress.
        QTRY_VERIFY(!search->isSearching());

        // Back under three characters: the list goes without a request.
        QTest::keyClick(search->input(), Qt::Key_Backspace);
        QTRY_VERIFY(!search->list()->isVisible());
        // Waits past the quiet time to show that dropping to two characters hides the list without
        // sending a second request.
        QTest::qWait(60);
        QCOMPARE(m_places->count(), 1);
    }

    void choosingAPlaceReportsItsPosition()
    {
        auto search = makeSearch();
        QSignalSpy chosen(search.get(), &PlaceSearch::placeSelected);
        QTest::keyClicks(search->input(), QStringLiteral("Oran"));
        QTRY_COMPARE(search->list()->count(), 5);
        // Row 1 comes from placesJson index 1, hence lat 36.2, lon 3.2 and its display name
        // filling the box.
        const QRect row = search->list()->visualItemRect(search->list()->item(1));
        QTest::mouseClick(search->list()->viewport(), Qt::LeftButton, {}, row.center());
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.first().at(0).toDouble(), 36.2);
        QCOMPARE(chosen.first().at(1).toDouble(), 3.2);
        QCOMPARE(search->text(), QStringLiteral("Lieu 1, Algérie"));
        QVERIFY(!search->list()->isVisible());
    }

    // A refused, broken or silent service leaves the shown places and the box as they were, and
    // puts nothing in front of the user.
    void failedSearchLeavesFormUsable_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("networkDown");
        QTest::addColumn<bool>("hang");
        QTest::newRow("server error") << 500 << QByteArray("oops") << false << false;
        QTest::newRow("invalid json") << 200 << QByteArray("[{\"place_id\":") << false << false;
        QTest::newRow("not a list") << 200 << QByteArray("{\"error\":\"x\"}") << false << false;
        QTest::newRow("unreachable") << 0 << QByteArray() << true << false;
        QTest::newRow("no answer") << 200 << placesJson(1) << false << true;
    }
    // A first search fills 5 places; then the answer is replaced by the failing one and typing
    // triggers a second request. In the "no answer" row that request is held, and the box must
    // stay editable and keep its old list while it waits.
    void failedSearchLeavesFormUsable()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, networkDown);
        QFETCH(bool, hang);
        auto search = makeSearch();
        QTest::keyClicks(search->input(), QStringLiteral("Alger"));
        QTRY_COMPARE(search->list()->count(), 5);
        QTRY_VERIFY(!search->isSearching());

        // Captured by value, because send() may run the lambda after this scope's fetched
        // variables are gone.
        m_places->answer = [=](const HttpRequest &) -> Result<HttpResponse> {
            if (networkDown)
                return Error(ErrorKind::Network, QStringLiteral("Failed to fetch"));
            return HttpResponse{status, body};
        };
        // Taking every permit before typing makes the second request block inside send().
        if (hang)
            m_places->hold.acquire(1000000);
        QTest::keyClicks(search->input(), QStringLiteral(" Centre"));
        // Reaches 2 even when held, since send() records the request before waiting on the gate.
        QTRY_COMPARE(m_places->count(), 2);
        if (hang) {
            QTest::qWait(50);
            QVERIFY(search->isSearching());
            QVERIFY(search->input()->isEnabled());
            // Typing still works while the request is held, and the text grows to "Alger Centre!".
            QTest::keyClicks(search->input(), QStringLiteral("!"));
            QCOMPARE(search->text(), QStringLiteral("Alger Centre!"));
        } else {
            QTRY_VERIFY(!search->isSearching());
        }
        QCOMPARE(search->list()->count(), 5);
        QCOMPARE(search->list()->item(0)->text(), QStringLiteral("Lieu 0, Algérie"));
        QVERIFY(search->input()->isEnabled());
        // No modal widget means the failure was not shown to the user as a dialog.
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        if (hang) {
            // Giving the permits back lets the blocked send() return, and the test waits for the
            // search to end before the widget is destroyed.
            m_places->hold.release(1000000);
            QTRY_VERIFY(!search->isSearching());
        }
    }

    // The round button: a position, a failure, or no positioning service at all.
    void locateButton_data()
    {
        QTest::addColumn<bool>("hasSource");
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<QString>("message");
        QTest::newRow("position") << true << true << QString();
        QTest::newRow("failure") << true << false
                                 << QStringLiteral("Impossible de récupérer votre position.");
        QTest::newRow("no service") << false << false
                                    << QStringLiteral(
                                           "La géolocalisation n'est pas supportée par votre navigateur.");
    }
    void locateButton()
    {
        QFETCH(bool, hasSource);
        QFETCH(bool, succeeds);
        QFETCH(QString, message);
        // Set before the click, because the fake reads it when it answers.
        FakeSource::next = succeeds ? FakeSource::Outcome::Position : FakeSource::Outcome::Failure;
        // Reset so a value left by an earlier data row cannot satisfy the timeout check.
        FakeSource::lastTimeout = -1;
        // The "no service" row returns nullptr, so the picker has no position source at all.
        LocationPicker::setSourceFactory([hasSource](QObject *parent) -> QGeoPositionInfoSource * {
            return hasSource ? new FakeSource(parent) : nullptr;
        });
        LocationPicker picker;
        // The starting point; a failure must leave this latitude unchanged.
        picker.setPosition(36.7525, 3.0419);
        picker.show();
        // Created after setPosition() so the initial placement is not counted as a move.
        QSignalSpy moved(&picker, &LocationPicker::positionChanged);
        QTest::mouseClick(picker.locateButton(), Qt::LeftButton);
        if (hasSource) {
            // Checked right after the click: requestUpdate() has already run, but its answer is
            // still queued, so the button is still disabled.
            QCOMPARE(FakeSource::lastTimeout, LocationPicker::kTimeoutMs);
            QCOMPARE(FakeSource::lastMethods, QGeoPositionInfoSource::SatellitePositioningMethods);
            QVERIFY(!picker.locateButton()->isEnabled());
        }
        // Polls until the queued answer (or the lack of a source) has re-enabled the button.
        QTRY_VERIFY(picker.locateButton()->isEnabled());
        QCOMPARE(picker.message(), message);
        QCOMPARE(moved.count(), succeeds ? 1 : 0);
        if (succeeds) {
            QCOMPARE(moved.first().at(0).toDouble(), 35.6971);
            QCOMPARE(picker.mapWidget()->pin()->lat, 35.6971);
        } else {
            QCOMPARE(picker.position().lat, 36.7525);
        }
        // Cleared so later tests do not build fake sources.
        LocationPicker::setSourceFactory({});
    }

    void clickOnTheMapMovesThePin()
    {
        LocationPicker picker;
        picker.resize(400, 340);
        picker.show();
        // Waits for the window to be exposed so the map has its final size before toGeo() is
        // called.
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        QSignalSpy moved(&picker, &LocationPicker::positionChanged);
        map::GeoMap *m = picker.mapWidget();
        const QPoint at(60, 80);
        // The expected point comes from the map's own conversion, so the test does not depend on
        // the projection.
        const map::GeoPoint expected = m->toGeo(at);
        QTest::mouseClick(m, Qt::LeftButton, {}, at);
        QCOMPARE(moved.count(), 1);
        QCOMPARE(moved.first().at(0).toDouble(), expected.lat);
        QCOMPARE(picker.mapWidget()->pin()->lng, expected.lng);
    }
};

// The cascading region choice over the built-in table (the server refuses every list).
class TestRegionCascade : public QObject {
    Q_OBJECT

    test::TempDataDir m_dir;
    std::unique_ptr<LocalStorage> m_storage;
    MemorySecretStore m_secrets;
    std::unique_ptr<AppState> m_state;
    int m_requests = 0;

    // All item texts in box order, placeholder included.
    static QStringList entries(QComboBox *box)
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }
    // setCurrentIndex() does not emit activated(), so the signal is emitted by hand to reproduce a
    // user's choice.
    static void choose(QComboBox *box, const QString &text)
    {
        const int i = box->findText(text);
        QVERIFY2(i >= 0, qPrintable(text));
        box->setCurrentIndex(i);
        Q_EMIT box->activated(i);
    }

private Q_SLOTS:
    void init()
    {
        m_storage = std::make_unique<LocalStorage>(m_dir.path() + QStringLiteral("/ls.json"));
        // A new state over fresh storage for each test, with a token set, so online requests would
        // be authorised.
        m_state =
            std::make_unique<AppState>(*m_storage, m_secrets, QStringLiteral("http://127.0.0.1:9/api/v1"));
        m_state->setApiUrl(QStringLiteral("http://127.0.0.1:9/api/v1"));
        m_state->setToken(QStringLiteral("tok"));
        m_requests = 0;
        // The factory captures a pointer to the counter, so every transport it makes adds to the
        // same count.
        int *requests = &m_requests;
        RegionCascade::setTransportFactory([requests] {
            // Counts every send and answers 500, so each server list fails and the cascade has to
            // use the built-in table.
            struct Refusing final : HttpTransport {
                int *n;
                explicit Refusing(int *n) : n(n) {}
                Result<HttpResponse> send(const HttpRequest &) override
                {
                    ++*n;
                    return HttpResponse{500, {}};
                }
            };
            return std::make_unique<Refusing>(requests);
        });
    }
    void cleanup() { RegionCascade::setTransportFactory({}); }

    void onlineChoiceCascades()
    {
        m_state->setOnline(true);
        RegionCascade cascade(*m_state, RegionCascade::OfflineChoice::ManualEntry);
        cascade.start();
        QTRY_VERIFY(!cascade.isLoading());
        // 59 entries: the "Sélectionner" placeholder plus 58 wilayas.
        QCOMPARE(cascade.wilayaBox()->count(), 59); // "Sélectionner" and the 58 wilayas
        QVERIFY(!cascade.dairaBox()->isEnabled());
        choose(cascade.wilayaBox(), QStringLiteral("Alger"));
        QTRY_VERIFY(!cascade.isLoading());
        // 14 entries: the placeholder plus 13 daïras of Alger.
        QCOMPARE(cascade.dairaBox()->count(), 14);
        QCOMPARE(cascade.dairaBox()->itemText(1), QStringLiteral("Bab El Oued"));
        QVERIFY(!cascade.communeBox()->isEnabled());
        choose(cascade.dairaBox(), QStringLiteral("Bab El Oued"));
        QTRY_VERIFY(!cascade.isLoading());
        choose(cascade.communeBox(), QStringLiteral("Casbah"));
        QCOMPARE(cascade.wilaya(), QStringLiteral("Alger"));
        QCOMPARE(cascade.daira(), QStringLiteral("Bab El Oued"));
        QCOMPARE(cascade.baladiya(), QStringLiteral("Casbah"));
        // At least one refused request for each of the three levels.
        QVERIFY(m_requests >= 3); // asked the server first, answered from the table

        // Another wilaya empties both levels below and their lists.
        choose(cascade.wilayaBox(), QStringLiteral("Oran"));
        QCOMPARE(cascade.daira(), QString());
        QCOMPARE(cascade.baladiya(), QString());
        QVERIFY(!cascade.communeBox()->isEnabled());
        // Only the placeholder is left in the disabled commune box.
        QCOMPARE(cascade.communeBox()->count(), 1);
    }

    // Stored labels are shown as chosen where a row carries them, and kept until a level above
    // changes.
    void onlineStartsFromStoredLabels()
    {
        m_state->setOnline(true);
        RegionCascade cascade(*m_state, RegionCascade::OfflineChoice::StoredOnly);
        // The stored wilaya is in capitals but still selects the "Alger" row, and the daïra and
        // commune labels are passed on as chosen.
        cascade.start(QStringLiteral("ALGER"), QStringLiteral("Bab El Oued"), QStringLiteral("Casbah"));
        QTRY_VERIFY(!cascade.isLoading());
        QCOMPARE(cascade.wilayaBox()->currentText(), QStringLiteral("Alger"));
        // The daïra box holds a single entry, yet the stored daïra and commune are still reported.
        QCOMPARE(cascade.dairaBox()->count(), 1);
        QCOMPARE(cascade.daira(), QStringLiteral("Bab El Oued"));
        QCOMPARE(cascade.baladiya(), QStringLiteral("Casbah"));
    }

    void offlineEntries_data()
    {
        // The mode is stored as an int so the enum can travel through the data table.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("offered");
        // What baladiya() reports once the second offered entry is chosen; in the manual mode with
        // nothing stored, choosing "Saisie manuelle" gives "Offline".
        QTest::addColumn<QString>("afterChoosingSecond");
        QTest::newRow("manual, empty")
            << int(RegionCascade::OfflineChoice::ManualEntry) << QString()
            << QStringList{QStringLiteral("Sélectionner"), QStringLiteral("Saisie manuelle")}
            << QStringLiteral("Offline");
        QTest::newRow("manual, stored")
            << int(RegionCascade::OfflineChoice::ManualEntry) << QStringLiteral("Blida")
            << QStringList{QStringLiteral("Sélectionner"), QStringLiteral("Blida")}
            << QStringLiteral("Blida");
        QTest::newRow("stored only, empty") << int(RegionCascade::OfflineChoice::StoredOnly) << QString()
                                            << QStringList{QStringLiteral("Sélectionner")} << QString();
        QTest::newRow("stored only, stored")
            << int(RegionCascade::OfflineChoice::StoredOnly) << QStringLiteral("Blida")
            << QStringList{QStringLiteral("Sélectionner"), QStringLiteral("Blida")}
            << QStringLiteral("Blida");
    }
    void offlineEntries()
    {
        QFETCH(int, mode);
        QFETCH(QString, stored);
        QFETCH(QStringList, offered);
        QFETCH(QString, afterChoosingSecond);
        m_state->setOnline(false);
        // Offline is set before construction, so start() must not touch the transport.
        RegionCascade cascade(*m_state, RegionCascade::OfflineChoice(mode));
        cascade.start(stored, stored, stored);
        QCOMPARE(m_requests, 0);
        QCOMPARE(entries(cascade.wilayaBox()), offered);
        // Offline, the wilaya and commune boxes offer the same entries.
        QCOMPARE(entries(cascade.communeBox()), offered);
        // "stored only, empty" offers just the placeholder, so there is nothing to choose.
        if (offered.size() > 1) {
            choose(cascade.communeBox(), offered.at(1));
            QCOMPARE(cascade.baladiya(), afterChoosingSecond);
        }
        // "Sélectionner" on the wilaya empties all three levels.
        choose(cascade.wilayaBox(), QStringLiteral("Sélectionner"));
        QCOMPARE(cascade.wilaya(), QString());
        QCOMPARE(cascade.daira(), QString());
        QCOMPARE(cascade.baladiya(), QString());
        // Clearing through the placeholder also sends no request.
        QCOMPARE(m_requests, 0);
    }
};

// One QApplication serves both classes. Each test object lives in its own scope, so it is
// destroyed before the next class runs.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    int status = 0;
    {
        TestPlaceSearch t;
        // qExec returns a failure count, so OR-ing the counts gives a non-zero exit status if
        // either class fails.
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestRegionCascade t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}

#include "tst_place_search.moc"
