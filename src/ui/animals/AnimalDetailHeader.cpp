/*
 * Builds and fills the head of an animal's page. The constructor lays out an avatar box with a sex
 * mark over its corner and a row of chips under the name. setAnimal rewrites every part from one
 * animals row and keeps the tag for copyTag, which puts it on the clipboard and shows "Copié !"
 * until m_copiedTimer hides it.
 */
#include "ui/animals/AnimalDetailHeader.h"

#include "core/db/RecordStore.h"
#include "ui/animals/AnimalDetailLook.h"
#include "ui/animals/AnimalLook.h"
#include "ui/kit/Badge.h"
#include "ui/kit/Label.h"
#include "ui/kit/Pictures.h"
#include "ui/kit/StatusChip.h"
#include "ui/kit/Theme.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace hestal::ui {

namespace {
constexpr int kAvatar = 64;
} // namespace

AnimalDetailHeader::AnimalDetailHeader(QWidget *parent)
    : QWidget(parent),
      m_avatar(makeLabel(this, QStringLiteral("animalDetailAvatar"), QStringLiteral("detailAvatar"))),
      m_sex(makeLabel(this, QStringLiteral("animalDetailSex"))),
      m_name(makeLabel(this, QStringLiteral("animalDetailName"), QStringLiteral("heading"))),
      m_breed(new Badge(QString(), Tone::Blue, this)), m_status(new StatusChip(this)),
      m_tag(new QPushButton(this)), m_copied(makeLabel(this, QStringLiteral("animalDetailCopied"))),
      m_pending(new Badge(QStringLiteral("⟳ en attente"), Tone::Gold, this))
{
    setObjectName(QStringLiteral("animalDetailHeader"));
    m_avatar->setFixedSize(kAvatar, kAvatar);
    m_avatar->setAlignment(Qt::AlignCenter);
    m_sex->setAlignment(Qt::AlignCenter);
    m_sex->setFixedSize(22, 22);
    m_breed->setObjectName(QStringLiteral("animalDetailBreed"));
    m_status->setObjectName(QStringLiteral("animalDetailStatus"));
    m_tag->setObjectName(QStringLiteral("animalDetailTag"));
    m_tag->setProperty("tagChip", true);
    m_tag->setCursor(Qt::PointingHandCursor);
    m_tag->setToolTip(QStringLiteral("Cliquer pour copier"));
    m_copied->setText(QStringLiteral("Copié !"));
    m_copied->setProperty("saved", true);
    m_copied->hide();
    m_pending->setObjectName(QStringLiteral("animalDetailPending"));

    // The sex mark sits on the avatar's lower trailing corner.
    auto *avatarBox = new QWidget(this);
    // The box is 70 px square: the 64 px avatar sits at its origin and the 22 px sex mark at (48,
    // 48), so the mark ends exactly at the box's edge.
    avatarBox->setFixedSize(kAvatar + 6, kAvatar + 6);
    m_avatar->setParent(avatarBox);
    m_sex->setParent(avatarBox);
    m_avatar->move(0, 0);
    m_sex->move(kAvatar - 16, kAvatar - 16);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    row->addWidget(avatarBox, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(8);
    column->addWidget(m_name);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    for (QWidget *w : std::initializer_list<QWidget *>{m_breed, m_status, m_tag, m_copied, m_pending})
        chips->addWidget(w);
    chips->addStretch(1);
    column->addLayout(chips);
    row->addLayout(column, 1);

    // On timeout the timer only hides "Copié !"; its interval starts at kCopiedMs (2000 ms), and
    // setCopiedDuration can change it.
    m_copiedTimer.setSingleShot(true);
    m_copiedTimer.setInterval(kCopiedMs);
    connect(&m_copiedTimer, &QTimer::timeout, m_copied, &QWidget::hide);
    connect(m_tag, &QPushButton::clicked, this, &AnimalDetailHeader::copyTag);
}

void AnimalDetailHeader::setAnimal(const Row &animal)
{
    const QString drawing = Pictures::breedDrawing(rowText(animal, "race"));
    // Without a drawing for the breed, an empty breed included, the avatar falls back to an emoji.
    // The picture is drawn 8 px smaller than the avatar (56 px) at the widget's device pixel
    // ratio.
    if (drawing.isEmpty()) {
        m_avatar->setPixmap({});
        m_avatar->setText(QStringLiteral("🐄"));
    } else {
        m_avatar->setText({});
        m_avatar->setPixmap(Pictures::render(drawing, {kAvatar - 8, kAvatar - 8}, devicePixelRatioF()));
    }
    // Any sex other than kFemale, an empty one included, shows the male mark.
    const bool female = rowText(animal, "sex") == kFemale;
    m_sex->setText(female ? QStringLiteral("♀") : QStringLiteral("♂"));
    m_sex->setProperty("sexMark", female ? QStringLiteral("female") : QStringLiteral("male"));
    // Repolished after the sexMark property changes, so the style follows the new value.
    Theme::repolish(m_sex);

    const QString name = rowText(animal, "name");
    m_name->setText(name.isEmpty() ? QStringLiteral("Sans nom") : name);
    QFont font = m_name->font();
    // The italic flag is set on every call, so a named animal shown after an unnamed one does not
    // stay italic.
    font.setItalic(name.isEmpty());
    m_name->setFont(font);

    const QString race = rowText(animal, "race");
    m_breed->setText(race);
    m_breed->setVisible(!race.isEmpty());
    const animal_detail::StatusLook status = animal_detail::statusLook(rowText(animal, "status"));
    m_status->setText(status.label);
    m_status->setColor(status.color);
    // Kept apart from the button so that copyTag copies exactly the stored tag; an empty tag hides
    // the chip.
    m_tagText = rowText(animal, "boucle_number");
    m_tag->setText(m_tagText);
    m_tag->setVisible(!m_tagText.isEmpty());
    // The pending badge shows whenever store::truthy rejects is_synced.
    m_pending->setVisible(!store::truthy(animal.value(QLatin1String("is_synced"))));
}

void AnimalDetailHeader::copyTag()
{
    // Nothing is copied for an animal without a tag.
    if (m_tagText.isEmpty())
        return;
    QApplication::clipboard()->setText(m_tagText);
    m_copied->show();
    // start restarts a running timer, so a second click keeps "Copié !" up for a full interval
    // after that click.
    m_copiedTimer.start();
}

} // namespace hestal::ui
