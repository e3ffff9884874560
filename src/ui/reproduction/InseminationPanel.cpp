/*
 * Shows a cycle's inseminations as numbered cards under a count and an add button, and hosts at
 * most one open form: the add form at the top, or a diagnosis form inside one pending card. The
 * cycle given to setCycle is the only data source. Each open, close or save rebuilds every card
 * from it, and m_diagnosedId picks which card holds the diagnosis form. A save emits changed and
 * then rebuilds from the cycle held at that moment; a cancel only closes and rebuilds.
 */
#include "ui/reproduction/InseminationPanel.h"

#include "ui/kit/DateFormats.h"
#include "ui/kit/Label.h"
#include "ui/kit/StatusChip.h"
#include "ui/reproduction/DiagnosisForm.h"
#include "ui/reproduction/InseminationAddForm.h"
#include "ui/reproduction/InseminationRules.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace hestal::ui {

namespace {
QString str(const QJsonObject &o, const char *name)
{
    return o.value(QLatin1String(name)).toString().trimmed();
}

// A cycle without an "inseminations" array yields an empty list, which brings up the empty state.
QJsonArray inseminationsOf(const Row &cycle)
{
    return cycle.value(QLatin1String("inseminations")).toArray();
}

// Each of the three states gets its French label and a fixed colour; the state comes from
// inseminationState, so the raw status text is not compared here.
void setStatus(StatusChip *chip, const QJsonValue &status)
{
    switch (inseminationState(status)) {
    case InseminationState::Success:
        chip->setText(QStringLiteral("Réussie"));
        chip->setColor(QColor(QStringLiteral("#16a34a")));
        break;
    case InseminationState::Failed:
        chip->setText(QStringLiteral("Échouée"));
        chip->setColor(QColor(QStringLiteral("#dc2626")));
        break;
    case InseminationState::Pending:
        chip->setText(QStringLiteral("En attente"));
        chip->setColor(QColor(QStringLiteral("#d97706")));
        break;
    }
}
} // namespace

InseminationPanel::InseminationPanel(RecordStore &store, const Clock &clock, QWidget *parent)
    : QWidget(parent), m_store(store), m_clock(clock)
{
    setObjectName(QStringLiteral("inseminationPanel"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *header = new QHBoxLayout;
    m_count = makeLabel(this, QStringLiteral("panelCount"), QStringLiteral("strong"));
    m_add = new QPushButton(QStringLiteral("Ajouter une IA"), this);
    m_add->setObjectName(QStringLiteral("panelAdd"));
    m_add->setProperty("primary", true);
    header->addWidget(m_count, 1);
    header->addWidget(m_add);
    outer->addLayout(header);

    auto *area = new QScrollArea(this);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget(area);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    m_addForm = new InseminationAddForm(m_store, m_clock, body);
    // The add form sits in the scroll body above the cards and starts hidden; openAddForm shows it
    // only after reset.
    m_addForm->hide();
    column->addWidget(m_addForm);

    m_empty = new QWidget(body);
    m_empty->setObjectName(QStringLiteral("panelEmpty"));
    auto *emptyLayout = new QVBoxLayout(m_empty);
    QLabel *emptyText = makeLabel(m_empty, QStringLiteral("panelEmptyText"), QStringLiteral("muted"));
    emptyText->setText(QStringLiteral("Aucune insémination enregistrée pour ce cycle."));
    emptyText->setAlignment(Qt::AlignCenter);
    auto *emptyAdd = new QPushButton(QStringLiteral("Ajouter une IA"), m_empty);
    emptyAdd->setObjectName(QStringLiteral("panelEmptyAdd"));
    emptyLayout->addWidget(emptyText);
    emptyLayout->addWidget(emptyAdd, 0, Qt::AlignCenter);
    column->addWidget(m_empty);

    m_cards = new QWidget(body);
    m_cardsLayout = new QVBoxLayout(m_cards);
    m_cardsLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_cards);
    column->addStretch(1);
    area->setWidget(body);
    outer->addWidget(area, 1);

    connect(m_add, &QPushButton::clicked, this, &InseminationPanel::openAddForm);
    connect(emptyAdd, &QPushButton::clicked, this, &InseminationPanel::openAddForm);
    connect(m_addForm, &InseminationAddForm::cancelled, this, [this] {
        closeForms();
        rebuildCards();
    });
    connect(m_addForm, &InseminationAddForm::saved, this, [this] {
        closeForms();
        Q_EMIT changed();
        rebuildCards();
    });
}

void InseminationPanel::setCycle(const Row &cycle)
{
    m_cycle = cycle;
    rebuildCards();
}

DiagnosisForm *InseminationPanel::diagnosisForm() const
{
    // Null after each rebuild until makeCard opens a diagnosis form on the chosen card.
    return m_diagnosis.data();
}

void InseminationPanel::closeForms()
{
    m_addForm->hide();
    // With the id cleared, the next rebuild opens no diagnosis form; each caller rebuilds
    // afterwards.
    m_diagnosedId.clear();
}

void InseminationPanel::openAddForm()
{
    // Opening the add form closes any diagnosis form, so only one form is open at a time.
    m_diagnosedId.clear();
    m_addForm->reset(m_cycle);
    m_addForm->show();
    rebuildCards();
}

// k counts from 1, matching the card numbers and object names; e.g. with 3 inseminations, k = 0 or
// k = 4 returns false and changes nothing.
bool InseminationPanel::openDiagnosis(int k)
{
    const QJsonArray list = inseminationsOf(m_cycle);
    if (k < 1 || k > int(list.size()))
        return false;
    const QJsonObject ins = list.at(k - 1).toObject();
    // An insemination that already has a result cannot be diagnosed again; the call returns false
    // without touching the forms.
    if (!awaitsDiagnosis(ins.value(QLatin1String("status"))))
        return false;
    m_addForm->hide();
    // The id is kept rather than k, so the form stays with the same insemination for as long as
    // the rebuilt list holds that id.
    m_diagnosedId = str(ins, "id");
    rebuildCards();
    return true;
}

void InseminationPanel::rebuildCards()
{
    const QJsonArray list = inseminationsOf(m_cycle);
    const int n = int(list.size());
    m_count->setText(n == 1 ? QStringLiteral("1 insémination enregistrée")
                            : QStringLiteral("%1 inséminations enregistrées").arg(n));
    // The header add button and the empty state are both hidden while the add form is open, so the
    // form cannot be opened twice.
    m_add->setVisible(m_addForm->isHidden());
    m_empty->setVisible(n == 0 && m_addForm->isHidden());
    // A cow has a handful of inseminations: cards are plain widgets, made again on each change.
    while (QLayoutItem *item = m_cardsLayout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // Out of sight and out of lookups now; deleted once the signal that led here returns.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    // The old diagnosis form went with its card, so the pointer is cleared before makeCard may set
    // it again.
    m_diagnosis = nullptr;
    for (int k = 1; k <= n; ++k)
        m_cardsLayout->addWidget(makeCard(list.at(k - 1).toObject(), k));
}

QWidget *InseminationPanel::makeCard(const QJsonObject &ins, int k)
{
    auto *card = new QFrame(m_cards);
    card->setObjectName(QStringLiteral("inseminationCard_%1").arg(k));
    card->setProperty("card", true);
    auto *layout = new QVBoxLayout(card);
    auto *row = new QHBoxLayout;
    const auto add = [&](const char *name, const QString &text, const QString &role = {}) {
        QLabel *l = makeLabel(card, QLatin1String(name), role);
        l->setText(text);
        row->addWidget(l);
        return l;
    };
    add("cardNumber", QStringLiteral("#%1").arg(k), QStringLiteral("strong"));
    // Only the first ten characters are parsed, so a stored date followed by a time part still
    // reads as its day; an unparsable value gives an invalid QDate.
    const QDate date = QDate::fromString(str(ins, "date").left(10), Qt::ISODate);
    add("cardDate", DateFormats(QStringLiteral("fr")).shortDate(date));
    add("cardMethod",
        str(ins, "type") == QLatin1String("artificielle") ? QStringLiteral("IA")
                                                          : QStringLiteral("Naturelle"),
        QStringLiteral("tag"));
    if (const QString bull = str(ins, "bull_reference"); !bull.isEmpty())
        add("cardBull", QStringLiteral("🐂 %1").arg(bull), QStringLiteral("muted"));
    if (const QString tech = str(ins, "technician"); !tech.isEmpty())
        add("cardTechnician", QStringLiteral("👨‍⚕️ %1").arg(tech), QStringLiteral("muted"));
    row->addStretch(1);
    auto *status = new StatusChip(card);
    status->setObjectName(QStringLiteral("cardStatus"));
    setStatus(status, ins.value(QLatin1String("status")));
    row->addWidget(status);
    const QString id = str(ins, "id");
    // The empty check keeps a card with an empty id from matching when no diagnosis is open.
    const bool diagnosing = !m_diagnosedId.isEmpty() && id == m_diagnosedId;
    // The diagnose link appears only on a card that awaits its result and does not already host
    // the form; it passes k, so openDiagnosis re-checks the insemination against the current list.
    if (awaitsDiagnosis(ins.value(QLatin1String("status"))) && !diagnosing) {
        auto *diagnose = new QPushButton(QStringLiteral("✓ Diagnostic gestation"), card);
        diagnose->setObjectName(QStringLiteral("cardDiagnose"));
        diagnose->setProperty("link", true);
        connect(diagnose, &QPushButton::clicked, this, [this, k] { openDiagnosis(k); });
        row->addWidget(diagnose);
    }
    layout->addLayout(row);
    if (const QString notes = str(ins, "notes"); !notes.isEmpty()) {
        QLabel *l = makeLabel(card, QStringLiteral("cardNotes"), QStringLiteral("muted"));
        l->setText(QStringLiteral("« %1 »").arg(notes));
        QFont italic = l->font();
        italic.setItalic(true);
        l->setFont(italic);
        l->setWordWrap(true);
        layout->addWidget(l);
    }
    if (diagnosing) {
        // The form is a child of its card, so it goes with the card on the next rebuild;
        // m_diagnosis keeps it reachable through diagnosisForm.
        m_diagnosis = new DiagnosisForm(m_store, id, card);
        layout->addWidget(m_diagnosis);
        connect(m_diagnosis, &DiagnosisForm::cancelled, this, [this] {
            closeForms();
            rebuildCards();
        });
        // As with the add form, a save emits changed before the rebuild that drops this card and
        // its form.
        connect(m_diagnosis, &DiagnosisForm::saved, this, [this] {
            closeForms();
            Q_EMIT changed();
            rebuildCards();
        });
    }
    return card;
}

} // namespace hestal::ui
