#pragma once
#include "core/net/HttpTransport.h"
#include "ui/kit/Async.h"

#include <QList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QToolButton;

namespace hestal::ui {

class ButtonSpinner;

// The place-search service: where it is and how requests reach it. Requests leave from a thread
// of their own, each through a transport made for it.
namespace places {

struct Place {
    QString id; // place_id
    double lat = 0;
    double lon = 0;
    QString displayName;
};

using TransportFactory = std::function<std::unique_ptr<HttpTransport>()>;

// The service address: HESTAL_PLACE_SEARCH_URL when set, else the compiled-in host over HTTPS.
[[nodiscard]] QString configuredBaseUrl();
// The service and transport every search box and position lookup use; tests replace them.
// An empty base URL or null factory puts the configured address / the real transport back.
void setService(const QString &baseUrl, TransportFactory transport);
[[nodiscard]] QString baseUrl();
[[nodiscard]] std::unique_ptr<HttpTransport> makeTransport();

// GET <base>/search?format=json&q=…[&addressdetails=1]&limit=N with the app's User-Agent.
[[nodiscard]] HttpRequest searchRequest(const QString &query, int limit, bool addressDetails);
// The places of a JSON answer; a body that is not an array gives an error.
[[nodiscard]] Result<QList<Place>> parsePlaces(const QByteArray &body);

inline constexpr const char *kUserAgent = "MevraApp/1.0";

} // namespace places

// A text box that looks places up as the user types and offers at most five of them. The text
// settles after 500 ms of quiet; a settled text of fewer than three characters clears the list
// without asking anything. A failed or refused search leaves what is shown as it was: the box
// stays usable and nothing alarming appears.
//
// Object names: "placeSearchInput" (the text box), "placeSearchSpinner", "placeSearchResults".
class PlaceSearch : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDebounceMs = 500;
    static constexpr int kMinLength = 3;
    static constexpr int kMaxResults = 5;

    explicit PlaceSearch(QWidget *parent = nullptr);
    ~PlaceSearch() override;

    void setPlaceholder(const QString &text);
    void setText(const QString &text);
    [[nodiscard]] QString text() const;
    // Tests shorten the quiet time.
    void setDebounceInterval(int ms) { m_debounce.setInterval(ms); }

    [[nodiscard]] const QList<places::Place> &results() const { return m_results; }
    [[nodiscard]] bool isSearching() const { return m_inFlight > 0; }
    [[nodiscard]] QLineEdit *input() const { return m_input; }
    [[nodiscard]] QListWidget *list() const { return m_list; }
    // Chooses the result at `row`, as a click on it does.
    void choose(int row);

Q_SIGNALS:
    void textEdited(const QString &text);
    void placeSelected(double latitude, double longitude, const QString &displayName);

private:
    void onEdited(const QString &text);
    void settle();
    void showResults(const QList<places::Place> &results);
    void onItemActivated(QListWidgetItem *item);

    QLineEdit *m_input = nullptr;
    QToolButton *m_spinnerButton = nullptr;
    ButtonSpinner *m_spinner = nullptr;
    QListWidget *m_list = nullptr;
    QTimer m_debounce;
    QList<places::Place> m_results;
    int m_inFlight = 0;
    int m_generation = 0;
    Async m_async;
};

} // namespace hestal::ui
