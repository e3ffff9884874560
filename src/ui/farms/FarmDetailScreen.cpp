/*
 * Shows one farm record read from the local store in a stacked widget. The stack moves from a
 * loading placeholder to either a not-found page or the filled page. The first showEvent queues
 * load(), which reads the farm by id into m_farm and calls render(). render() rebuilds all content
 * widgets from m_farm and decides which top-bar buttons are visible. The map, edit and delete
 * actions all start from m_farm: editing replaces it and renders again, while deleting removes the
 * record and asks to navigate back to the farm list.
 */
#include "ui/farms/FarmDetailScreen.h"

#include "core/db/RecordStore.h"
#include "core/i18n/LanguageState.h"
#include "ui/farms/FarmEditDialog.h"
#include "ui/farms/FarmTexts.h"
#include "ui/kit/Badge.h"
#include "ui/kit/Card.h"
#include "ui/kit/Confirm.h"
#include "ui/kit/DateFormats.h"
#include "ui/kit/FigureCard.h"
#include "ui/kit/Label.h"
#include "ui/kit/Placeholder.h"
#include "ui/kit/ScrollPage.h"
#include "ui/kit/TopBar.h"
#include "ui/kit/Tr.h"
#include "ui/kit/map/GeoMap.h"
#include "ui/shell/UiContext.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QtDebug>

namespace hestal::ui {

namespace {
// Dash shown for an empty value, and also the value dateTimeText compares the formatted date
// against.
const QString kDash = QStringLiteral("—");
// Dates in the French–Algerian form whatever the interface language: "05 janvier 2025" and,
// with the time, "05 janvier 2025 08:05".
QString dateText(const QString &stored)
{
    return DateFormats(QStringLiteral("fr")).longDate(stored);
}
QString dateTimeText(const QString &stored)
{
    const DateFormats f(QStringLiteral("fr"));
    const QString date = f.longDate(stored);
    // When longDate returns the dash, no time is appended, so a missing date never shows as a dash
    // followed by a time.
    return date == kDash ? date : date + QLatin1Char(' ') + f.time(stored);
}

// A tile that opens an address when clicked.
class TileFilter : public QObject {
public:
    // Parented to the tile, so the filter is destroyed with it. It watches only that tile's
    // events.
    TileFilter(QWidget *tile, std::function<void()> open) : QObject(tile), m_open(std::move(open))
    {
        tile->installEventFilter(this);
        tile->setCursor(Qt::PointingHandCursor);
    }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // A left-button release opens the target and is consumed. Every other event passes
        // through.
        if (e->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton) {
            m_open();
            return true;
        }
        return QObject::eventFilter(o, e);
    }

private:
    std::function<void()> m_open;
};
} // namespace

FarmDetailScreen::FarmDetailScreen(UiContext &ctx, const QString &id, QWidget *parent)
    : Screen(parent), m_ctx(ctx), m_tr(new Tr(ctx.lang, this)), m_id(id)
{
    setObjectName(QStringLiteral("farmDetailScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Only the top bar title comes from the dictionary through m_tr. The other texts on this
    // screen are fixed French strings.
    auto *top = new TopBar(*m_tr, QStringLiteral("farm"), "elevage_page_title", {}, this);
    auto *back = new QPushButton(QStringLiteral("Retour aux Élevages"), top);
    back->setObjectName(QStringLiteral("farmDetailBack"));
    back->setProperty("link", true);
    m_mapButton = new QPushButton(QStringLiteral("Voir sur la Carte"), top);
    m_mapButton->setObjectName(QStringLiteral("farmDetailMapButton"));
    m_edit = new QPushButton(QStringLiteral("Modifier la Ferme"), top);
    m_edit->setObjectName(QStringLiteral("farmDetailEdit"));
    m_delete = new QPushButton(QStringLiteral("Supprimer la Ferme"), top);
    m_delete->setObjectName(QStringLiteral("farmDetailDelete"));
    m_delete->setProperty("danger", true);
    for (QPushButton *b : {back, m_mapButton, m_edit, m_delete})
        top->trailing()->addWidget(b);
    layout->addWidget(top);

    m_stack = new QStackedWidget(this);
    // Added to the stack first, so the stack shows the loading placeholder until render() switches
    // pages.
    m_loading = Placeholder::cards(3, QStringLiteral("farmDetailLoading"), m_stack);
    m_notFound = new QWidget(m_stack);
    m_notFound->setObjectName(QStringLiteral("farmDetailNotFound"));
    auto *nf = new QVBoxLayout(m_notFound);
    nf->addStretch(1);
    auto *nfTitle =
        makeLabel(m_notFound, QStringLiteral("farmDetailNotFoundTitle"), QStringLiteral("heading"));
    nfTitle->setText(QStringLiteral("Élevage introuvable"));
    auto *nfText = makeLabel(m_notFound, QStringLiteral("farmDetailNotFoundText"), QStringLiteral("muted"));
    nfText->setText(QStringLiteral("Cet élevage n'existe pas ou a été supprimé."));
    auto *nfBack = new QPushButton(QStringLiteral("Retour aux élevages"), m_notFound);
    nfBack->setObjectName(QStringLiteral("farmDetailNotFoundBack"));
    nfBack->setProperty("primary", true);
    for (QWidget *w : std::initializer_list<QWidget *>{nfTitle, nfText, nfBack})
        nf->addWidget(w, 0, Qt::AlignHCenter);
    nf->addStretch(2);
    m_page = new QWidget(m_stack);
    auto *pageLayout = new QVBoxLayout(m_page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    // The page scrolls. m_content inside it is what render() empties and refills.
    const ScrollPage page = addScrollPage(pageLayout, m_page);
    m_content = new QWidget(page.body);
    page.column->addWidget(m_content);
    page.column->addStretch(1);
    m_stack->addWidget(m_loading);
    m_stack->addWidget(m_notFound);
    m_stack->addWidget(m_page);
    layout->addWidget(m_stack, 1);

    // The actions stay hidden until render() knows a farm exists.
    for (QPushButton *b : {m_mapButton, m_edit, m_delete})
        b->hide();
    // The back link and the not-found button both lead to the farm list.
    const auto toList = [this] { Q_EMIT navigateRequested(QStringLiteral("/elevages")); };
    connect(back, &QPushButton::clicked, this, toList);
    connect(nfBack, &QPushButton::clicked, this, toList);
    connect(m_mapButton, &QPushButton::clicked, this, &FarmDetailScreen::openMap);
    connect(m_edit, &QPushButton::clicked, this, &FarmDetailScreen::openEdit);
    connect(m_delete, &QPushButton::clicked, this, &FarmDetailScreen::confirmDelete);
}

void FarmDetailScreen::showEvent(QShowEvent *event)
{
    Screen::showEvent(event);
    // Only the first show loads; later shows keep what is on screen. The zero-delay timer runs
    // load() from the event loop after this event returns.
    if (!m_started) {
        m_started = true;
        QTimer::singleShot(0, this, &FarmDetailScreen::load);
    }
}

void FarmDetailScreen::load()
{
    // Cleared first, so a failed or skipped read ends on the not-found page rather than on old
    // data.
    m_farm.reset();
    if (!m_id.isEmpty()) {
        try {
            m_farm = m_ctx.store.elevages.get(m_id);
        } catch (const std::exception &e) {
            // A read error is only logged. The empty m_farm makes render() show the not-found
            // page.
            qWarning().noquote() << "farm detail: read failed:" << QString::fromUtf8(e.what());
        }
    }
    render();
}

void FarmDetailScreen::addLine(QVBoxLayout *into, const QString &field, const QString &caption,
                               const QString &value, bool mono)
{
    // The caption sits at the leading edge and the value is pushed to the trailing edge. Object
    // names carry the field, e.g. farmDetailValue_email.
    auto *row = new QHBoxLayout;
    auto *c = makeLabel(m_content, QStringLiteral("farmDetailCaption_") + field, QStringLiteral("muted"));
    c->setText(caption);
    auto *v = makeLabel(m_content, QStringLiteral("farmDetailValue_") + field,
                        mono ? QStringLiteral("mono") : QString());
    v->setText(value);
    // Values are selectable, and HTML anchors such as the e-mail link respond to the mouse.
    v->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    v->setWordWrap(true);
    row->addWidget(c);
    row->addStretch(1);
    row->addWidget(v);
    into->addLayout(row);
}

void FarmDetailScreen::render()
{
    const bool found = m_farm.has_value();
    for (QPushButton *b : {m_edit, m_delete})
        b->setVisible(found);
    // The header map button needs both a farm and coordinates.
    m_mapButton->setVisible(found && farms::hasCoordinates(*m_farm));
    if (!found) {
        m_stack->setCurrentWidget(m_notFound);
        return;
    }
    const Row &farm = *m_farm;
    using farms::text;
    // The content is rebuilt whole: it is a handful of labels.
    qDeleteAll(m_content->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
    // The old layout must go as well, because a widget that already has a layout does not accept a
    // new one. Its nested row and grid layouts are deleted with it.
    delete m_content->layout();
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto *name = makeLabel(m_content, QStringLiteral("farmDetailName"), QStringLiteral("heading"));
    name->setText(text(farm, "name"));
    column->addWidget(name);
    const QString code = text(farm, "code");
    // Without a code, the id is shown instead, in the mono style rather than as a tag.
    auto *codeLabel = makeLabel(m_content, QStringLiteral("farmDetailCode"),
                                code.isEmpty() ? QStringLiteral("mono") : QStringLiteral("tag"));
    codeLabel->setText(code.isEmpty() ? text(farm, "id") : code);
    column->addWidget(codeLabel, 0, Qt::AlignLeading);

    auto *cards = new QHBoxLayout;
    cards->setSpacing(12);
    auto *details = new Card(QStringLiteral("farmDetailFarmCard"), m_content);
    details->title()->setText(QStringLiteral("Détails de la Ferme"));
    if (!code.isEmpty())
        addLine(details->body(), QStringLiteral("code"), QStringLiteral("Code Exploitation"), code, true);
    addLine(details->body(), QStringLiteral("created"), QStringLiteral("Créé le"),
            dateText(text(farm, "created_at")));
    addLine(details->body(), QStringLiteral("updated"), QStringLiteral("Dernière Mise à Jour"),
            dateTimeText(text(farm, "updated_at")));
    auto *owner = new Card(QStringLiteral("farmDetailOwnerCard"), m_content);
    owner->title()->setText(QStringLiteral("Détails du Propriétaire"));
    const QString ownerName = text(farm, "owner_name");
    addLine(owner->body(), QStringLiteral("owner"), QStringLiteral("Propriétaire"),
            ownerName.isEmpty() ? kDash : ownerName);
    const QString email = text(farm, "owner_email");
    // The address is escaped both in the href and in the text, so characters such as < or & stay
    // literal.
    if (!email.isEmpty())
        addLine(
            owner->body(), QStringLiteral("email"), QStringLiteral("E-mail"),
            QStringLiteral("<a href=\"mailto:%1\">%2</a>").arg(email.toHtmlEscaped(), email.toHtmlEscaped()));
    const QString phone = text(farm, "owner_phone");
    if (!phone.isEmpty())
        addLine(owner->body(), QStringLiteral("phone"), QStringLiteral("Téléphone"), phone);
    auto *place = new Card(QStringLiteral("farmDetailPlaceCard"), m_content);
    place->title()->setText(QStringLiteral("Détails de l'Emplacement"));
    // A missing wilaya, daira or baladiya each shows the dash.
    for (const auto &[field, caption] :
         {std::pair{"wilaya", "Wilaya"}, {"daira", "Daira"}, {"baladiya", "Baladiya"}}) {
        const QString value = text(farm, field);
        addLine(place->body(), QLatin1String(field), QLatin1String(caption), value.isEmpty() ? kDash : value);
    }
    if (farms::hasCoordinates(farm)) {
        // Four decimals, so 36.75251 and 3.04197 show as "36.7525, 3.0420".
        addLine(place->body(), QStringLiteral("coordinates"), QStringLiteral("Coordonnées"),
                QStringLiteral("%1, %2")
                    .arg(farm.value(QLatin1String("latitude")).toDouble(), 0, 'f', 4)
                    .arg(farm.value(QLatin1String("longitude")).toDouble(), 0, 'f', 4));
        // A second map button inside the card, wired to the same openMap().
        auto *see = new QPushButton(QStringLiteral("Voir sur la Carte"), place);
        see->setObjectName(QStringLiteral("farmDetailCardMap"));
        connect(see, &QPushButton::clicked, this, &FarmDetailScreen::openMap);
        place->body()->addWidget(see, 0, Qt::AlignLeading);
    }
    for (Card *c : {details, owner, place})
        cards->addWidget(c, 1, Qt::AlignTop);
    column->addLayout(cards);

    auto *statsTitle =
        makeLabel(m_content, QStringLiteral("farmDetailStatsTitle"), QStringLiteral("heading"));
    statsTitle->setText(QStringLiteral("Statistiques"));
    column->addWidget(statsTitle);
    auto *tiles = new QGridLayout;
    tiles->setSpacing(12);
    // A missing count becomes "0".
    const auto count = [&](const char *column) {
        return QString::number(farm.value(QLatin1String(column)).toInt());
    };
    const struct {
        QString label, value;
        Tone tone;
        QString target;
    } tileList[] = {
        {QStringLiteral("Animaux"), count("animals_count"), Tone::Green, QStringLiteral("/animals")},
        {QStringLiteral("Animaux achetés"), count("purchased_animals_count"), Tone::Blue, {}},
        {QStringLiteral("Animaux archivés"), count("archived_animals_count"), Tone::Gold, {}},
        {QStringLiteral("Santé & Vétérinaires"), QStringLiteral("Vétérinaires"), Tone::Accent, {}},
        {QStringLiteral("Configuration"), QStringLiteral("Paramètres Prod."), Tone::Teal,
         QStringLiteral("/settings")},
    };
    // Three tiles per row: i / 3 and i % 3 put tiles 0–2 on row 0 and tiles 3–4 on row 1.
    int i = 0;
    for (const auto &entry : tileList) {
        auto *tile = new FigureCard(QStringLiteral("farmDetailTile_%1").arg(i), {}, m_content);
        tile->label()->setText(entry.label);
        tile->setValue(entry.value);
        tile->setTone(entry.tone);
        // Only tiles with a target are clickable; here those are the animals and configuration
        // tiles.
        if (!entry.target.isEmpty()) {
            // Copied so the lambda holds its own string, independent of the loop variable.
            const QString target = entry.target;
            new TileFilter(tile, [this, target] { Q_EMIT navigateRequested(target); });
        }
        tiles->addWidget(tile, i / 3, i % 3);
        ++i;
    }
    column->addLayout(tiles);

    auto *sync = new Card(QStringLiteral("farmDetailSyncCard"), m_content);
    sync->title()->setText(QStringLiteral("Statut de Synchronisation"));
    auto *syncRow = new QHBoxLayout;
    const QString syncedAt = text(farm, "synced_at");
    auto *syncText = makeLabel(sync, QStringLiteral("farmDetailSync"), QStringLiteral("muted"));
    syncText->setWordWrap(true);
    // An empty synced_at means offline, shown with a gold badge. Otherwise the sync date and time
    // follow and the badge is green.
    syncText->setText(syncedAt.isEmpty()
                          ? QStringLiteral("Hors-ligne — non encore synchronisé avec le serveur")
                          : QStringLiteral("Synchronisé · ") + dateTimeText(syncedAt));
    auto *badge = new Badge(syncedAt.isEmpty() ? QStringLiteral("Hors ligne") : QStringLiteral("Synchronisé"),
                            syncedAt.isEmpty() ? Tone::Gold : Tone::Green, sync);
    badge->setObjectName(QStringLiteral("farmDetailSyncBadge"));
    syncRow->addWidget(syncText, 1);
    syncRow->addWidget(badge);
    sync->body()->addLayout(syncRow);
    column->addWidget(sync);
    // The page is switched to only once it is complete.
    m_stack->setCurrentWidget(m_page);
}

void FarmDetailScreen::openMap()
{
    // The header button is hidden without coordinates, but the method is public, so it checks
    // again.
    if (!m_farm || !farms::hasCoordinates(*m_farm))
        return;
    // A popup closes on a click outside it. WA_DeleteOnClose frees it on close, since no member
    // keeps it.
    auto *dialog = new QDialog(this, Qt::Popup);
    dialog->setObjectName(QStringLiteral("farmDetailMapDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setProperty("card", true);
    auto *column = new QVBoxLayout(dialog);
    auto *head = new QHBoxLayout;
    auto *title = makeLabel(dialog, QStringLiteral("farmDetailMapTitle"), QStringLiteral("strong"));
    title->setText(QStringLiteral("Localisation · ") + farms::text(*m_farm, "name"));
    auto *close = new QPushButton(QStringLiteral("✕"), dialog);
    close->setObjectName(QStringLiteral("farmDetailMapClose"));
    close->setToolTip(QStringLiteral("Fermer"));
    connect(close, &QPushButton::clicked, dialog, &QDialog::close);
    head->addWidget(title, 1);
    head->addWidget(close);
    column->addLayout(head);
    auto *map = new map::GeoMap(dialog);
    map->setObjectName(QStringLiteral("elevage-detail-map"));
    map->setMinimumSize(640, 450);
    map::MapViewport viewport;
    viewport.padding = 80;
    viewport.maxZoom = 14;
    map->setViewport(viewport);
    // One marker, built from this farm alone, with the three given captions.
    map->setMarkers(farms::markers(
        {*m_farm}, {QStringLiteral("Propriétaire"), QStringLiteral("Téléphone"), QStringLiteral("Animaux")}));
    column->addWidget(map, 1);
    // The dialog is sized first, so the move below can centre it on the middle of this screen in
    // global coordinates.
    dialog->adjustSize();
    dialog->move(mapToGlobal(rect().center()) - QPoint(dialog->width() / 2, dialog->height() / 2));
    dialog->show();
}

void FarmDetailScreen::openEdit()
{
    if (!m_farm)
        return;
    // Modal: run() returns only when the dialog closes.
    FarmEditDialog dialog(m_ctx.state, m_ctx.store, *m_farm, this);
    if (dialog.run() != QDialog::Accepted)
        return;
    // The dialog's saved row replaces m_farm. Deletion still uses m_id.
    m_farm = dialog.saved();
    // The context's pending count is refreshed after the local write.
    refreshPendingCount(m_ctx);
    render();
}

void FarmDetailScreen::confirmDelete()
{
    if (!m_farm)
        return;
    const QString name = farms::text(*m_farm, "name");
    // Nothing happens unless the user confirms.
    if (!confirm(this, QStringLiteral("Supprimer l'élevage ?"),
                 QStringLiteral(
                     "Cette action est irréversible. Toutes les données de %1 seront supprimées localement.")
                     .arg(name),
                 QStringLiteral("Supprimer définitivement"), QStringLiteral("Annuler")))
        return;
    try {
        // Removed by m_id, the id the screen was opened with.
        m_ctx.store.elevages.remove(m_id);
    } catch (const std::exception &e) {
        // The farm stays shown.
        qWarning().noquote() << "farm detail: delete failed:" << QString::fromUtf8(e.what());
        return;
    }
    refreshPendingCount(m_ctx);
    // Only after a successful removal does the screen ask to return to the farm list, passing true
    // as the second argument.
    Q_EMIT navigateRequested(QStringLiteral("/elevages"), true);
}

} // namespace hestal::ui
