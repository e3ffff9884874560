/*
 * Edits one stored farm. The constructor fills the name field and the region cascade from the row.
 * Online, it also adds place search, a map picker and a coordinates label, and all three feed
 * setPosition. setPosition keeps m_lat/m_lng, the picker and the label in step. A region edit
 * restarts a single-shot timer; when it fires, lookUp geocodes lookupQuery() in the background and
 * only the newest answer moves the position. save(), run through onSubmit, builds one patch from
 * the trimmed name, the current position and the non-empty region levels.
 */
#include "ui/farms/FarmEditDialog.h"

#include "core/db/RecordStore.h"
#include "core/state/AppState.h"
#include "core/util/Error.h"
#include "ui/farms/FarmTexts.h"
#include "ui/kit/Label.h"
#include "ui/kit/LocationPicker.h"
#include "ui/kit/PlaceSearch.h"
#include "ui/kit/RegionCascade.h"

#include <QLabel>
#include <QLineEdit>
#include <QtDebug>

namespace hestal::ui {

// m_lat/m_lng start at the default pair and are replaced below only when the row has both
// coordinates set and non-zero, so a farm without a position opens on the default point.
FarmEditDialog::FarmEditDialog(const AppState &state, RecordStore &store, const hestal::Row &farm,
                               QWidget *parent)
    : EditorDialog(parent), m_store(store), m_id(farms::text(farm, "id")), m_lat(farms::kDefaultLat),
      m_lng(farms::kDefaultLng)
{
    setObjectName(QStringLiteral("farmEditDialog"));
    const QString code = farms::text(farm, "code");
    setTitle(QStringLiteral("Modifier l'élevage"));
    setButtonTexts(QStringLiteral("Enregistrer"), QStringLiteral("Mise à jour…"), QStringLiteral("Annuler"));
    auto *sub = makeLabel(this, QStringLiteral("farmEditCode"), QStringLiteral("muted"));
    // The subtitle falls back to the raw id when the farm has no code.
    sub->setText(code.isEmpty() ? m_id : code);
    addWidget(sub);
    if (farms::hasCoordinates(farm)) {
        m_lat = farm.value(QLatin1String("latitude")).toDouble();
        m_lng = farm.value(QLatin1String("longitude")).toDouble();
    }
    m_name = new QLineEdit;
    m_name->setObjectName(QStringLiteral("farmName"));
    m_name->setPlaceholderText(QStringLiteral("Ferme de L'Espoir"));
    m_name->setText(farms::text(farm, "name"));
    addField(QStringLiteral("farmName"), QStringLiteral("Nom de l'élevage"), m_name, true);
    QLabel *section = addSection(QStringLiteral("Localisation"));
    m_locatingLabel = makeLabel(section, QStringLiteral("farmEditLocating"), QStringLiteral("muted"));
    m_locatingLabel->setText(QStringLiteral("Localisation…"));
    m_locatingLabel->hide();
    addWidget(m_locatingLabel);
    // The cascade is created before the online branch, whose region-edit connection and
    // lookupQuery() both use it.
    m_regions = new RegionCascade(state, RegionCascade::OfflineChoice::StoredOnly);
    addWidget(m_regions);
    // Each start() from a region edit restarts the countdown, so several quick changes give a
    // single lookup kLookupDelayMs after the last one.
    m_lookup.setSingleShot(true);
    m_lookup.setInterval(kLookupDelayMs);
    // Offline there is no search, picker or coordinates label: those pointers stay null, which
    // setPosition checks, and region edits start no lookup.
    if (state.isOnline()) {
        m_search = new PlaceSearch;
        addWidget(m_search);
        m_picker = new LocationPicker;
        m_picker->setPosition(m_lat, m_lng);
        addWidget(m_picker);
        m_coordinates = makeLabel(this, QStringLiteral("farmEditCoordinates"), QStringLiteral("muted"));
        addWidget(m_coordinates);
        connect(m_search, &PlaceSearch::placeSelected, this,
                [this](double lat, double lng, const QString &) { setPosition(lat, lng); });
        connect(m_picker, &LocationPicker::positionChanged, this, &FarmEditDialog::setPosition);
        connect(m_regions, &RegionCascade::edited, this, [this] {
            // A further change within the delay replaces the pending lookup.
            if (!m_regions->wilaya().isEmpty())
                m_lookup.start();
            else
                m_lookup.stop();
            // An active timer alone counts as locating, so the label shows during the wait and
            // hides again when the lookup is cancelled.
            refreshLocating();
        });
        connect(&m_lookup, &QTimer::timeout, this, &FarmEditDialog::lookUp);
    } else {
        auto *notice = makeLabel(this, QStringLiteral("farmEditOfflineNotice"), QStringLiteral("notice"));
        notice->setText(QStringLiteral("Mode hors-ligne — La sélection sur carte est désactivée."));
        notice->setWordWrap(true);
        addWidget(notice);
    }
    m_regions->start(farms::text(farm, "wilaya"), farms::text(farm, "daira"), farms::text(farm, "baladiya"));
    // Pushes the starting position once through setPosition so the coordinates label shows it from
    // the first frame.
    setPosition(m_lat, m_lng);
    m_name->setFocus();
    onSubmit([this] { return save(); });
}

// Uses the deepest chosen level. Wilaya "W", daïra "D" and no commune give "D, W, Algeria". Adding
// commune "C" gives "C, W, Algeria", with the daïra left out. No wilaya gives an empty query,
// which lookUp treats as nothing to do.
QString FarmEditDialog::lookupQuery() const
{
    const QString wilaya = m_regions->wilaya();
    if (wilaya.isEmpty())
        return {};
    const QString suffix = wilaya + QStringLiteral(", Algeria");
    if (!m_regions->baladiya().isEmpty())
        return m_regions->baladiya() + QStringLiteral(", ") + suffix;
    if (!m_regions->daira().isEmpty())
        return m_regions->daira() + QStringLiteral(", ") + suffix;
    return suffix;
}

void FarmEditDialog::lookUp()
{
    const QString query = lookupQuery();
    if (query.isEmpty())
        return;
    // The generation is taken before the request so the reply handler can tell whether a newer
    // lookup started since; m_locating counts requests still in flight.
    const int generation = ++m_lookupGeneration;
    ++m_locating;
    refreshLocating();
    const HttpRequest request = places::searchRequest(query, 1, false);
    m_async.run(
        this,
        [request]() -> Result<QList<places::Place>> {
            // The worker captures only the request copy. A transport error comes back as the error
            // result, a non-success status as an empty list, and a success as the parsed places.
            const Result<HttpResponse> answer = places::makeTransport()->send(request);
            if (!answer.ok())
                return answer.error();
            if (!answer.value().ok())
                return QList<places::Place>(); // another status finds nothing
            return places::parsePlaces(answer.value().body);
        },
        [this, generation](const Result<QList<places::Place>> &found) {
            // The in-flight count drops for every reply, stale or not, so the label hides once the
            // last reply returns.
            --m_locating;
            refreshLocating();
            // Lookups fail silently; only the newest one moves the pin.
            if (generation != m_lookupGeneration || !found.ok() || found.value().isEmpty())
                return;
            setPosition(found.value().first().lat, found.value().first().lon);
        });
}

void FarmEditDialog::refreshLocating()
{
    m_locatingLabel->setVisible(isLocating());
}

// Single sink for every position source: place search, picker, lookup reply and the constructor.
void FarmEditDialog::setPosition(double lat, double lng)
{
    m_lat = lat;
    m_lng = lng;
    // Pushing only a changed value keeps a position that came from the picker itself from being
    // set back on it.
    if (m_picker && (m_picker->position().lat != lat || m_picker->position().lng != lng))
        m_picker->setPosition(lat, lng);
    if (m_coordinates)
        m_coordinates->setText(
            QStringLiteral("Cliquez sur la carte pour affiner la position.  Lat: %1, Lng: %2")
                .arg(lat, 0, 'f', 4)
                .arg(lng, 0, 'f', 4));
}

// Returns a failure without touching the store when the trimmed name is empty; otherwise it makes
// one update call with the patch.
SubmitOutcome FarmEditDialog::save()
{
    const QString name = m_name->text().trimmed();
    if (name.isEmpty())
        return SubmitOutcome::failure(QStringLiteral("Le nom de l'élevage est obligatoire."));
    // The position is always sent. Offline it is the row's own pair, or the default pair when the
    // row had none.
    QJsonObject patch{{QStringLiteral("name"), name},
                      {QStringLiteral("latitude"), m_lat},
                      {QStringLiteral("longitude"), m_lng}};
    // An emptied level is left out, so the stored value stays.
    const std::pair<const char *, QString> levels[] = {
        {"wilaya", m_regions->wilaya()}, {"daira", m_regions->daira()}, {"baladiya", m_regions->baladiya()}};
    for (const auto &[column, value] : levels)
        if (!value.isEmpty())
            patch.insert(QLatin1String(column), value);
    try {
        // m_saved changes only on success, so saved() keeps the previous row after a failed
        // submit.
        m_saved = m_store.elevages.update(m_id, patch);
        return SubmitOutcome::success();
    } catch (const Error &e) {
        qWarning().noquote() << "Save error:" << e.message();
        return SubmitOutcome::failure(e.message().isEmpty() ? QStringLiteral("Erreur lors de la mise à jour.")
                                                            : e.message());
    } catch (const std::exception &e) {
        qWarning().noquote() << "Save error:" << QString::fromUtf8(e.what());
        return SubmitOutcome::failure(QStringLiteral("Erreur lors de la mise à jour."));
    }
}

} // namespace hestal::ui
