/*
 * Builds a floating card from one marker. The frame starts hidden with an empty vertical layout;
 * each show() empties that layout, stores the marker's id, link and position for later queries,
 * rebuilds header, description, metadata grid and details button, then sizes, shows and raises the
 * frame. Both buttons only emit signals; hiding the pop-up or following the link is left to
 * whoever connects to them.
 */
#include "ui/kit/map/MapPopup.h"

#include "ui/kit/Label.h"
#include "ui/kit/Pictures.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace hestal::ui::map {

namespace {
// Empties a layout recursively; takeAt hands each item to the caller, hence the delete at the end
// of each pass.
void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // Out of the pop-up at once (a search for its labels must not find the old ones), deleted
            // later (a click on it may be what rebuilds the pop-up).
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        } else if (QLayout *l = item->layout())
            clearLayout(l);
        delete item;
    }
}
} // namespace

MapPopup::MapPopup(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("mapPopup"));
    setProperty("mapPopup", true);
    setAttribute(Qt::WA_StyledBackground);
    // Made once here; show() casts layout() back to QVBoxLayout and reuses it.
    new QVBoxLayout(this);
    hide();
}

void MapPopup::show(const MapMarker &marker)
{
    // Stored before the rebuild; the details lambda reads m_link at click time, so it sends the
    // link of the marker last shown.
    m_markerId = marker.id;
    m_link = marker.link;
    m_anchor = marker.pos;
    auto *outer = static_cast<QVBoxLayout *>(layout());
    clearLayout(outer);
    outer->setContentsMargins(0, 0, 0, 8);
    outer->setSpacing(6);

    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("mapPopupHeader"));
    header->setProperty("mapPopupHeader", true);
    header->setAttribute(Qt::WA_StyledBackground);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(10, 6, 4, 6);
    if (marker.style == MarkerStyle::Image && !marker.image.isEmpty()) {
        auto *icon = new QLabel(header);
        icon->setPixmap(Pictures::render(marker.image, QSize(20, 20), devicePixelRatioF()));
        row->addWidget(icon);
    }
    QLabel *title = makeLabel(header, QStringLiteral("mapPopupTitle"), QStringLiteral("heading"));
    // A marker without a label still gets a heading.
    title->setText(marker.label.isEmpty() ? QStringLiteral("Location Phase") : marker.label);
    title->setWordWrap(true);
    row->addWidget(title, 1);
    auto *close = new QToolButton(header);
    close->setObjectName(QStringLiteral("mapPopupClose"));
    close->setText(QStringLiteral("×"));
    close->setAutoRaise(true);
    // The button does not hide the pop-up itself.
    connect(close, &QToolButton::clicked, this, &MapPopup::closeRequested);
    row->addWidget(close, 0, Qt::AlignTop);
    outer->addWidget(header);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(10, 0, 10, 0);
    body->setSpacing(6);
    if (!marker.description.isEmpty()) {
        QLabel *text = makeLabel(this, QStringLiteral("mapPopupDescription"), QStringLiteral("muted"));
        text->setText(marker.description);
        text->setWordWrap(true);
        body->addWidget(text);
    }
    if (!marker.metadata.isEmpty()) {
        auto *grid = new QGridLayout;
        grid->setSpacing(6);
        // Boxes fill two columns row by row: five entries go to (0,0), (0,1), (1,0), (1,1) and
        // (2,0), the last alone.
        for (int i = 0; i < marker.metadata.size(); ++i) {
            auto *box = new QFrame(this);
            box->setProperty("mapPopupBox", true);
            box->setAttribute(Qt::WA_StyledBackground);
            auto *v = new QVBoxLayout(box);
            v->setContentsMargins(8, 4, 8, 4);
            v->setSpacing(1);
            QLabel *caption = makeLabel(box, QStringLiteral("mapPopupCaption"), QStringLiteral("muted"));
            QFont f = caption->font();
            f.setCapitalization(QFont::SmallCaps);
            caption->setFont(f);
            caption->setText(marker.metadata[i].first);
            QLabel *value = makeLabel(box, QStringLiteral("mapPopupValue"));
            value->setText(marker.metadata[i].second);
            value->setWordWrap(true);
            v->addWidget(caption);
            v->addWidget(value);
            grid->addWidget(box, i / 2, i % 2);
        }
        body->addLayout(grid);
    }
    if (!marker.link.isEmpty()) {
        auto *details = new QPushButton(QStringLiteral("Voir Détails"), this);
        details->setObjectName(QStringLiteral("mapPopupDetails"));
        details->setProperty("primary", true);
        connect(details, &QPushButton::clicked, this, [this] { Q_EMIT detailsRequested(m_link); });
        body->addWidget(details);
    }
    outer->addLayout(body);
    // Width is fixed first so the wrapping labels settle their height before adjustSize.
    setFixedWidth(260);
    adjustSize();
    QFrame::show();
    raise();
}

} // namespace hestal::ui::map
