/*
 * Runs a place-search text box. Each edit restarts a debounce timer. When the timer fires, settle
 * builds a search request and sends it off the GUI thread through m_async. The answer comes back
 * to a callback that lists up to kMaxResults places, and choosing one fills the box and emits
 * placeSelected. The places namespace keeps the process-wide base URL and transport factory under
 * a mutex, since requests are built on the GUI thread and transports are made inside the
 * background work. m_generation numbers each search so an answer for an older text is dropped, and
 * m_inFlight counts pending requests so the spinner stops only when the last one returns.
 */
#include "ui/kit/PlaceSearch.h"

#include "core/net/QtHttpTransport.h"
#include "core/util/BuildConfig.h"
#include "ui/kit/ButtonSpinner.h"
#include "ui/kit/Icons.h"
#include "ui/kit/Theme.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QMutex>
#include <QToolButton>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <QtDebug>

namespace hestal::ui {

namespace places {

namespace {
// Shared service settings: an empty baseUrl or an empty transport factory means the configured
// address or the Qt transport is used.
struct Service {
    QMutex mutex;
    QString baseUrl;
    TransportFactory transport;
};

Service &service()
{
    // A function-local static, built on first use; C++ makes that first construction thread-safe.
    static Service s;
    return s;
}

// Nominatim writes coordinates as decimal texts; a number is taken as well.
double coordinate(const QJsonValue &v)
{
    // A text that does not parse, or a missing value, gives 0.
    return v.isString() ? v.toString().toDouble() : v.toDouble();
}
} // namespace

QString configuredBaseUrl()
{
    const QString fromEnv = qEnvironmentVariable("HESTAL_PLACE_SEARCH_URL");
    return fromEnv.isEmpty() ? QStringLiteral("https://") + QString::fromUtf8(build::placeSearchHost)
                             : fromEnv;
}

void setService(const QString &baseUrl, TransportFactory transport)
{
    Service &s = service();
    QMutexLocker lock(&s.mutex);
    s.baseUrl = baseUrl;
    s.transport = std::move(transport);
}

QString baseUrl()
{
    Service &s = service();
    QMutexLocker lock(&s.mutex);
    // The fallback calls configuredBaseUrl, so the environment variable is read again on every
    // call.
    return s.baseUrl.isEmpty() ? configuredBaseUrl() : s.baseUrl;
}

std::unique_ptr<HttpTransport> makeTransport()
{
    Service &s = service();
    TransportFactory factory;
    {
        QMutexLocker lock(&s.mutex);
        // The factory is copied under the lock and called outside it, so a slow factory does not
        // hold the mutex while setService or baseUrl wait.
        factory = s.transport;
    }
    if (factory)
        return factory();
    return std::make_unique<QtHttpTransport>();
}

HttpRequest searchRequest(const QString &query, int limit, bool addressDetails)
{
    QString base = baseUrl();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    QUrl url(base + QStringLiteral("/search"));
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("format"), QStringLiteral("json"));
    // The text is percent-encoded first, so characters such as & and = typed by the user stay
    // inside the q value instead of splitting the query.
    q.addQueryItem(QStringLiteral("q"), QString::fromLatin1(QUrl::toPercentEncoding(query)));
    if (addressDetails)
        q.addQueryItem(QStringLiteral("addressdetails"), QStringLiteral("1"));
    q.addQueryItem(QStringLiteral("limit"), QString::number(limit));
    url.setQuery(q);
    HttpRequest request;
    request.url = url;
    request.headers.append({QByteArrayLiteral("User-Agent"), QByteArray(kUserAgent)});
    request.timeoutMs = 15000;
    return request;
}

Result<QList<Place>> parsePlaces(const QByteArray &body)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    // A body that does not parse as JSON, or parses to something other than an array, becomes a
    // Protocol error.
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return Error(ErrorKind::Protocol, QStringLiteral("The place search did not answer a list"));
    QList<Place> out;
    for (const QJsonValue &v : doc.array()) {
        // An element that is not an object reads as an empty object and gives a place with id "0",
        // coordinates 0,0 and an empty name.
        const QJsonObject o = v.toObject();
        const QJsonValue id = o.value(QLatin1String("place_id"));
        // place_id may arrive as text or as a number; both become a string.
        out.append({id.isString() ? id.toString() : QString::number(id.toInteger()),
                    coordinate(o.value(QLatin1String("lat"))), coordinate(o.value(QLatin1String("lon"))),
                    o.value(QLatin1String("display_name")).toString()});
    }
    return out;
}

} // namespace places

PlaceSearch::PlaceSearch(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("placeSearch"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *row = new QHBoxLayout;
    row->setSpacing(4);
    m_input = new QLineEdit(this);
    m_input->setObjectName(QStringLiteral("placeSearchInput"));
    m_input->setPlaceholderText(QStringLiteral("Rechercher une adresse..."));
    m_input->setClearButtonEnabled(true);
    row->addWidget(m_input, 1);
    m_spinnerButton = new QToolButton(this);
    m_spinnerButton->setObjectName(QStringLiteral("placeSearchSpinner"));
    m_spinnerButton->setAutoRaise(true);
    // The button only hosts the spinner: it is disabled, so it takes no clicks, and it is shown
    // only while a search runs.
    m_spinnerButton->setEnabled(false);
    m_spinnerButton->hide();
    m_spinner = new ButtonSpinner(m_spinnerButton);
    row->addWidget(m_spinnerButton);
    column->addLayout(row);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("placeSearchResults"));
    m_list->setMaximumHeight(240);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->hide();
    column->addWidget(m_list);

    // Single-shot and restarted on each edit, so settle runs once, kDebounceMs after the last
    // keystroke.
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(kDebounceMs);
    connect(&m_debounce, &QTimer::timeout, this, &PlaceSearch::settle);
    // textEdited fires only for user edits, so setText and the setText inside choose start no
    // search.
    connect(m_input, &QLineEdit::textEdited, this, &PlaceSearch::onEdited);
    connect(m_list, &QListWidget::itemClicked, this, &PlaceSearch::onItemActivated);
    connect(m_list, &QListWidget::itemActivated, this, &PlaceSearch::onItemActivated);
}

PlaceSearch::~PlaceSearch() = default;

void PlaceSearch::setPlaceholder(const QString &text)
{
    m_input->setPlaceholderText(text);
}

void PlaceSearch::setText(const QString &text)
{
    m_input->setText(text);
}

QString PlaceSearch::text() const
{
    return m_input->text();
}

void PlaceSearch::onEdited(const QString &text)
{
    // An emptied box hides the list at once. The timer still restarts, so settle later clears the
    // results and drops answers still on their way.
    if (text.isEmpty())
        m_list->hide();
    m_debounce.start();
    Q_EMIT textEdited(text);
}

void PlaceSearch::settle()
{
    const QString query = m_input->text();
    // Fewer than kMinLength characters, for example "ab", clears everything and sends no request.
    if (query.size() < kMinLength) {
        ++m_generation; // an answer still on its way would show a list for an older text
        m_results.clear();
        m_list->clear();
        m_list->hide();
        return;
    }
    const int generation = ++m_generation;
    ++m_inFlight;
    m_spinnerButton->show();
    m_spinner->start();
    // The request is built here on the GUI thread and captured by value, so the background work
    // needs only makeTransport from the shared state.
    const HttpRequest request = places::searchRequest(query, kMaxResults, true);
    m_async.run(
        this,
        [request]() -> Result<HttpResponse> {
            // Each request gets a transport of its own, made inside the background work.
            std::unique_ptr<HttpTransport> transport = places::makeTransport();
            return transport->send(request);
        },
        [this, generation](const Result<HttpResponse> &answer) {
            // The count goes down for every answer, stale or failed ones included, before any
            // early return. Otherwise the spinner would never stop.
            if (--m_inFlight == 0) {
                m_spinner->stop();
                m_spinnerButton->hide();
            }
            // A transport failure is only logged; the list shown stays as it was.
            if (!answer.ok()) {
                qWarning().noquote() << "Error fetching address:" << answer.error().message();
                return;
            }
            // For example, the user pauses on "Lyo", then types "Lyon". The answer for "Lyo"
            // carries the older generation, so it is dropped even if it arrives last.
            if (!answer.value().ok() || generation != m_generation)
                return; // another status changes nothing; an older text's answer is dropped
            const Result<QList<places::Place>> found = places::parsePlaces(answer.value().body);
            if (!found.ok()) {
                qWarning().noquote() << "Error fetching address:" << found.error().message();
                return;
            }
            showResults(found.value());
        });
}

void PlaceSearch::showResults(const QList<places::Place> &results)
{
    // The results are capped here as well, whatever limit the service kept to.
    m_results = results.mid(0, kMaxResults);
    m_list->clear();
    const QIcon pin = Icons::icon(QStringLiteral("map-pin"), Theme::current().muted, 16);
    for (const places::Place &place : m_results) {
        auto *item = new QListWidgetItem(pin, place.displayName, m_list);
        // The place id goes in UserRole; the row index, not this data, is what choose uses.
        item->setData(Qt::UserRole, place.id);
        item->setToolTip(place.displayName);
    }
    m_list->setVisible(true);
}

void PlaceSearch::onItemActivated(QListWidgetItem *item)
{
    choose(m_list->row(item));
}

void PlaceSearch::choose(int row)
{
    // An out-of-range row is ignored, including the -1 that row() gives for an item not in the
    // list.
    if (row < 0 || row >= m_results.size())
        return;
    const places::Place place = m_results.at(row);
    // Stopping the timer and raising the generation keeps both a pending settle and an answer in
    // flight from showing the list again over the choice.
    m_debounce.stop();
    ++m_generation;
    m_input->setText(place.displayName);
    m_list->hide();
    Q_EMIT placeSelected(place.lat, place.lon, place.displayName);
}

} // namespace hestal::ui
