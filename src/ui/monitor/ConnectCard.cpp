/*
 * The form for attaching a collar: a port combo with a refresh button, the module number, a cow
 * chooser, the polling interval, a start button, and a hidden advanced part for the serial
 * settings. It only collects values. startRequested and refreshRequested go to the tab, which
 * reads back port(), module(), cowId(), interval() and serialSettings(). refreshStart keeps the
 * start button's state and text in step with the port, the cow and m_starting. retranslate
 * rebuilds every text that depends on the language.
 */
#include "ui/monitor/ConnectCard.h"

#include "core/i18n/LanguageState.h"
#include "ui/kit/Label.h"
#include "ui/kit/SearchableChoice.h"
#include "ui/kit/Tr.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace hestal::ui::monitor {

namespace {
// Chosen on the first fill of the baud combo, when it has no current value yet.
constexpr int kDefaultBaud = 115200;

QComboBox *makeCombo(QWidget *parent, const QString &name)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(name);
    return c;
}
} // namespace

ConnectCard::ConnectCard(Tr &tr, QWidget *parent) : Card(QStringLiteral("connectCard"), parent), m_tr(tr)
{
    tr.text(title(), "iot_connect_collar");
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(4);
    // Puts the label in row 0 and the input in row 1 of the given column, with all columns
    // stretched equally. The name becomes the label's objectName prefix; for example, connectPort
    // gives "connectPortLabel".
    const auto field = [&](int column, const char *key, const QString &name, QWidget *input) {
        QLabel *label = makeLabel(this, name + QStringLiteral("Label"), QStringLiteral("muted"));
        if (key)
            tr.text(label, key);
        label->setBuddy(input);
        grid->addWidget(label, 0, column);
        grid->addWidget(input, 1, column);
        grid->setColumnStretch(column, 1);
        return label;
    };

    auto *portBox = new QWidget(this);
    auto *portRow = new QHBoxLayout(portBox);
    portRow->setContentsMargins(0, 0, 0, 0);
    m_port = makeCombo(portBox, QStringLiteral("connectPort"));
    portRow->addWidget(m_port, 1);
    // The refresh button only emits refreshRequested; the tab fetches the ports and calls
    // setPorts.
    auto *refresh = new QPushButton(QStringLiteral("⟳"), portBox);
    refresh->setObjectName(QStringLiteral("connectRefresh"));
    tr.toolTip(refresh, "iot_refresh");
    portRow->addWidget(refresh);
    field(0, "iot_port_com", QStringLiteral("connectPort"), portBox);

    m_module = new QLineEdit(this);
    m_module->setObjectName(QStringLiteral("connectModule"));
    tr.placeholder(m_module, "iot_module_placeholder");
    field(1, "iot_animal_number", QStringLiteral("connectModule"), m_module);

    m_cow = new SearchableChoice(this);
    m_cow->setObjectName(QStringLiteral("connectCow"));
    field(2, "iot_cow", QStringLiteral("connectCow"), m_cow);

    m_interval = new QSpinBox(this);
    m_interval->setObjectName(QStringLiteral("connectInterval"));
    // The interval runs from 5 to 300 seconds; the default of 10 equals
    // CollarEntry::kFrameInterval.
    m_interval->setRange(5, 300);
    m_interval->setValue(10);
    field(3, "iot_interval", QStringLiteral("connectInterval"), m_interval);

    m_start = new QPushButton(this);
    m_start->setObjectName(QStringLiteral("connectStart"));
    m_start->setProperty("primary", true);
    // The start button shares row 1 with the inputs, in column 4, without a label; refreshStart
    // sets its text.
    grid->addWidget(m_start, 1, 4);
    body()->addLayout(grid);

    m_advancedSwitch = new QPushButton(this);
    m_advancedSwitch->setObjectName(QStringLiteral("connectAdvanced"));
    m_advancedSwitch->setCheckable(true);
    m_advancedSwitch->setProperty("link", true);
    tr.text(m_advancedSwitch, "iot_advanced_settings");
    body()->addWidget(m_advancedSwitch, 0, Qt::AlignLeading);

    m_advanced = new QWidget(this);
    m_advanced->setObjectName(QStringLiteral("advancedSettings"));
    auto *adv = new QGridLayout(m_advanced);
    adv->setContentsMargins(0, 0, 0, 0);
    // The baud combo is left empty here; retranslate fills it with rates formatted for the current
    // locale.
    m_baud = makeCombo(m_advanced, QStringLiteral("connectBaud"));
    m_dataBits = makeCombo(m_advanced, QStringLiteral("connectDataBits"));
    m_dataBits->addItem(QStringLiteral("7"), 7);
    m_dataBits->addItem(QStringLiteral("8"), 8);
    // Index 1 makes 8 data bits the default. The stop bits combo keeps its first item, 1.
    m_dataBits->setCurrentIndex(1);
    m_parity = makeCombo(m_advanced, QStringLiteral("connectParity"));
    // Each parity item carries the value sent to the host as data; retranslate fills in the shown
    // text.
    for (const char *value : {"none", "odd", "even"})
        m_parity->addItem(QString(), QString::fromLatin1(value));
    m_stopBits = makeCombo(m_advanced, QStringLiteral("connectStopBits"));
    m_stopBits->addItem(QStringLiteral("1"), 1);
    m_stopBits->addItem(QStringLiteral("2"), 2);
    const char *advKeys[] = {"iot_baud_rate", "iot_data_bits", "iot_parity", "iot_stop_bits"};
    QComboBox *advInputs[] = {m_baud, m_dataBits, m_parity, m_stopBits};
    for (int i = 0; i < 4; ++i) {
        QLabel *label = makeLabel(m_advanced, advInputs[i]->objectName() + QStringLiteral("Label"),
                                  QStringLiteral("muted"));
        tr.text(label, advKeys[i]);
        label->setBuddy(advInputs[i]);
        adv->addWidget(label, 0, i);
        adv->addWidget(advInputs[i], 1, i);
        adv->setColumnStretch(i, 1);
    }
    // The advanced part stays hidden until the checkable switch is toggled on.
    m_advanced->hide();
    body()->addWidget(m_advanced);

    m_noPort = makeLabel(this, QStringLiteral("connectNoPort"), QStringLiteral("error"));
    m_noPort->setWordWrap(true);
    tr.text(m_noPort, "iot_no_port");
    m_noPort->hide();
    body()->addWidget(m_noPort);

    connect(m_advancedSwitch, &QPushButton::toggled, m_advanced, &QWidget::setVisible);
    connect(refresh, &QPushButton::clicked, this, &ConnectCard::refreshRequested);
    // The enabled state tracks only the port and the cow, so with an empty module the button is
    // enabled but this check stops it.
    connect(m_start, &QPushButton::clicked, this, [this] {
        // Without a module number the button does nothing.
        if (!module().isEmpty())
            Q_EMIT startRequested();
    });
    // Changing the port or the cow updates the button; module edits do not.
    connect(m_port, &QComboBox::currentIndexChanged, this, &ConnectCard::refreshStart);
    connect(m_cow, &SearchableChoice::currentIdChanged, this, &ConnectCard::refreshStart);
    tr.bind(this, [this] { retranslate(); });
}

void ConnectCard::retranslate()
{
    const QLocale locale(m_tr.language().language());
    // Keeps the chosen rate across the rebuild: the first fill takes kDefaultBaud, later fills
    // take the current rate. Example: with 9600 picked, a language change rebuilds the items and
    // selects 9600 again. A rate missing from kBaudRates leaves nothing selected.
    const int baud = m_baud->count() ? m_baud->currentData().toInt() : kDefaultBaud;
    m_baud->clear();
    for (int rate : kBaudRates)
        m_baud->addItem(locale.toString(rate), rate);
    m_baud->setCurrentIndex(m_baud->findData(baud));
    const char *parityKeys[] = {"iot_parity_none", "iot_parity_odd", "iot_parity_even"};
    for (int i = 0; i < 3; ++i)
        m_parity->setItemText(i, m_tr(parityKeys[i]));
    // Only the placeholder at index 0 is translated; the port names stay as the host gave them.
    if (m_port->count())
        m_port->setItemText(0, m_tr("iot_select_port"));
    // The cow labels are rebuilt because they contain the no-tag and select-cow texts.
    setCows(m_cows);
    refreshStart();
}

void ConnectCard::setPorts(const QStringList &ports)
{
    // The previous choice is kept when it is still listed. Otherwise findData gives -1 and
    // std::max falls back to the placeholder. Example: with COM3 chosen and a new list of [COM4],
    // the placeholder is selected and start is disabled.
    const QString chosen = port();
    m_port->clear();
    // The placeholder carries empty data, so port() stays empty until a real port is chosen.
    m_port->addItem(m_tr("iot_select_port"), QString());
    for (const QString &p : ports)
        m_port->addItem(p, p);
    m_port->setCurrentIndex(std::max(0, m_port->findData(chosen)));
    m_noPort->setVisible(ports.isEmpty());
    refreshStart();
}

void ConnectCard::setCows(const QList<CowChoice> &cows)
{
    // The list is kept for cowName and for retranslate, which rebuilds the labels.
    m_cows = cows;
    QList<SearchableChoice::Item> items;
    items.reserve(cows.size());
    const QString noTag = m_tr("iot_no_tag");
    for (const CowChoice &c : cows)
        items.append({c.id, cowLabel(c, noTag)});
    m_cow->setItems(m_tr("iot_select_cow"), items);
}

void ConnectCard::setStarting(bool starting)
{
    m_starting = starting;
    refreshStart();
}

QString ConnectCard::port() const
{
    // Empty while the placeholder is selected.
    return m_port->currentData().toString();
}

QString ConnectCard::module() const
{
    return m_module->text().trimmed();
}

QString ConnectCard::cowId() const
{
    return m_cow->currentId();
}

quint64 ConnectCard::interval() const
{
    return quint64(m_interval->value());
}

QJsonObject ConnectCard::serialSettings() const
{
    // These keys are the serial settings that CollarSessions copies into the start_collar_polling
    // arguments.
    return {{QStringLiteral("baudRate"), m_baud->currentData().toInt()},
            {QStringLiteral("dataBits"), m_dataBits->currentData().toInt()},
            {QStringLiteral("parity"), m_parity->currentData().toString()},
            {QStringLiteral("stopBits"), m_stopBits->currentData().toInt()}};
}

// The first cow with a matching id is used. An unknown id gives the module text with {n} replaced
// by the module number.
QString ConnectCard::cowName(const QString &id, const QString &module) const
{
    for (const CowChoice &c : m_cows) {
        if (c.id != id)
            continue;
        if (!c.name.isEmpty())
            return c.name;
        if (!c.boucleNumber.isEmpty())
            return c.boucleNumber;
        return m_tr("iot_no_name");
    }
    return m_tr("iot_module").replace(QLatin1String("{n}"), module);
}

void ConnectCard::clearChoice()
{
    // Port, interval and serial settings stay as they were.
    m_module->clear();
    m_cow->setCurrentId(QString());
}

QString ConnectCard::cowLabel(const CowChoice &cow, const QString &noTag)
{
    // Examples: name Bella with tag FR1 gives "Bella (FR1)", Bella with no tag gives Bella plus
    // the no-tag text in brackets, a tag alone gives FR1, and with neither the id is shown.
    if (!cow.name.isEmpty())
        return QStringLiteral("%1 (%2)").arg(cow.name, cow.boucleNumber.isEmpty() ? noTag : cow.boucleNumber);
    if (!cow.boucleNumber.isEmpty())
        return cow.boucleNumber;
    return cow.id;
}

void ConnectCard::refreshStart()
{
    // Enabled only with a port and a cow chosen and no start pending; the module is checked in the
    // click handler. The text switches to the starting wording while a start runs.
    m_start->setEnabled(!m_starting && !port().isEmpty() && !cowId().isEmpty());
    m_start->setText(m_tr(m_starting ? "iot_starting" : "iot_start"));
}

} // namespace hestal::ui::monitor
