// Every text and link of the window's screens keeps a contrast of 4.5:1 or more against what lies
// behind it, in the dark and the light theme.
//
// How a widget is measured: its text colour is the one the stylesheet left in its palette after
// polish (the foreground role, in the colour group of its enabled state; the link colour for a
// label that shows links); what lies behind it is read from a grab of its window: the most
// frequent pixel inside the widget's visible rectangle, leaving out pixels of nearly the text's
// own colour (so a label that is mostly glyph, like a dot, still finds what is around it); the
// grab resolves the cards, tints, pictures and transparent backgrounds under the widget.
// The same walk checks that no widget carries a stylesheet of its own: the theme's one
// stylesheet styles them all, so a theme switch restyles every open widget.
#include "UiFixture.h"
#include "ui/kit/Contrast.h"
#include "ui/kit/Theme.h"
#include "ui/notifications/NotificationBell.h"
#include "ui/notifications/NotificationCard.h"
#include "ui/notifications/NotificationPanel.h"
#include "ui/shell/StartScreen.h"

#include <QAbstractButton>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace hestal;
using namespace hestal::test;

namespace {

struct Measure {
    QString what;
    QColor text, background;
    double ratio = 0;
};

QColor background(const QImage &image, const QRect &rect, const QColor &ink)
{
    QHash<QRgb, int> counts;
    const QRect r = rect.adjusted(1, 1, -1, -1).intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (ui::contrastRatio(image.pixelColor(x, y), ink) >= 1.1)
                ++counts[image.pixel(x, y)];
    if (counts.isEmpty())
        return ink; // nothing but the text's colour: unreadable
    QRgb best = 0;
    int bestCount = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > bestCount) {
            best = it.key();
            bestCount = it.value();
        }
    return QColor::fromRgb(best);
}

QString textOf(QWidget *w)
{
    if (auto *l = qobject_cast<QLabel *>(w))
        return l->text();
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        return b->text();
    return {};
}

// The texts under `root` that fall below 4.5:1, and the widgets with a stylesheet of their own.
QList<Measure> lowContrast(QWidget *root)
{
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    QHash<QWidget *, QImage> grabs;
    QList<Measure> low;
    int measured = 0;
    for (QWidget *w : std::as_const(widgets)) {
        if (!w->styleSheet().isEmpty()) {
            const QString what =
                QStringLiteral("%1 (%2 \"%3\") has its own stylesheet")
                    .arg(w->objectName(), QLatin1String(w->metaObject()->className()), textOf(w).left(40));
            low.append({what, {}, {}, 0});
            continue;
        }
        if (!w->isVisible() || textOf(w).trimmed().isEmpty())
            continue;
        const QRect visible = w->visibleRegion().boundingRect();
        if (visible.width() < 4 || visible.height() < 4)
            continue;
        QWidget *window = w->window();
        if (!grabs.contains(window))
            grabs.insert(window, window->grab().toImage());
        const QImage &image = grabs.value(window);
        const QRect inWindow = visible.translated(w->mapTo(window, QPoint(0, 0)));
        const QPalette::ColorGroup group = w->isEnabled() ? QPalette::Active : QPalette::Disabled;
        QList<std::pair<QString, QColor>> inks{
            {QStringLiteral("text"), w->palette().color(group, w->foregroundRole())}};
        if (textOf(w).contains(QLatin1String("<a ")))
            inks.append({QStringLiteral("link"), w->palette().color(group, QPalette::Link)});
        for (const auto &[kind, ink] : inks) {
            ++measured;
            const QColor behind = background(image, inWindow, ink);
            const double ratio = ui::contrastRatio(ink, behind);
            if (ratio < ui::kMinTextContrast)
                low.append(
                    {QStringLiteral("%1 %2 (%3 \"%4\")")
                         .arg(w->objectName().isEmpty() ? QStringLiteral("<unnamed>") : w->objectName(), kind,
                              QLatin1String(w->metaObject()->className()), textOf(w).left(40)),
                     ink, behind, ratio});
        }
    }
    if (measured == 0)
        low.append({QStringLiteral("no text measured under %1").arg(root->objectName()), {}, {}, 0});
    return low;
}

QString report(const QList<Measure> &low)
{
    QStringList lines;
    for (const Measure &m : low)
        if (!m.text.isValid())
            lines.append(m.what);
        else
            lines.append(QStringLiteral("%1: %2 on %3 = %4:1")
                             .arg(m.what, m.text.name(), m.background.name())
                             .arg(m.ratio, 0, 'f', 2));
    return lines.join(QLatin1Char('\n'));
}

void addNotification(Database &db, const QString &id, const QString &type, int read = 0)
{
    db.execute(QStringLiteral("INSERT INTO notifications(id, type, title, message, link, read, created_at) "
                              "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"),
               {id, type, QString(QStringLiteral("Titre ") + id), QString(QStringLiteral("Message ") + id),
                QStringLiteral("/cycles"), read, QStringLiteral("2024-03-05T08:00:00.000Z")});
}

} // namespace

class TestContrast : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void textsAreReadable_data();
    void textsAreReadable();
};

void TestContrast::textsAreReadable_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("theme");
    const char *screens[] = {
        "start",          "setup", "setup download failed", "dashboard",        "sync", "settings",
        "heat-detection", "sante", "notification panel",    "notification card"};
    for (const char *theme : {"dark", "light"})
        for (const char *screen : screens)
            QTest::addRow("%s, %s", screen, theme)
                << QString::fromLatin1(screen) << QString::fromLatin1(theme);
}

void TestContrast::textsAreReadable()
{
    QFETCH(QString, screen);
    QFETCH(QString, theme);
    UiFixture f;
    f.state.setTheme(theme);
    ui::Theme::apply(theme);
    if (screen == QLatin1String("start")) {
        ui::StartScreen start(f.ctx);
        start.resize(1280, 800);
        start.show();
        QVERIFY(QTest::qWaitForWindowExposed(&start));
        const QList<Measure> low = lowContrast(&start);
        QVERIFY2(low.isEmpty(), qPrintable(report(low)));
        return;
    }
    if (screen.startsWith(QLatin1String("setup"))) {
        if (screen != QLatin1String("setup"))
            f.backend.pullAnswers = {Error(ErrorKind::Network, QStringLiteral("offline"))};
        auto w = f.window(QStringLiteral("/setup"));
        w->resize(1280, 800);
        if (screen != QLatin1String("setup")) {
            FIND(QLineEdit, url, w.get(), QStringLiteral("setupServerUrl"));
            FIND(QLineEdit, phone, w.get(), QStringLiteral("setupPhone"));
            FIND(QLineEdit, password, w.get(), QStringLiteral("setupPassword"));
            FIND(QPushButton, submit, w.get(), QStringLiteral("setupSubmit"));
            url->setText(QStringLiteral("https://api-qa.mevra.dz/api/v1"));
            QTest::keyClicks(phone, QStringLiteral("0661234567"));
            QTest::keyClicks(password, QStringLiteral("secret"));
            QTest::mouseClick(submit, Qt::LeftButton);
            FIND(QLabel, status, w.get(), QStringLiteral("setupPullStatus"));
            QTRY_VERIFY(status->isVisible() && status->property("role").toString() == QLatin1String("error"));
        }
        QCoreApplication::processEvents();
        const QList<Measure> low = lowContrast(w.get());
        QVERIFY2(low.isEmpty(), qPrintable(report(low)));
        return;
    }
    f.signIn();
    addNotification(f.database.db(), QStringLiteral("r"), QStringLiteral("reproduction_alert"));
    addNotification(f.database.db(), QStringLiteral("h"), QStringLiteral("health_alert"));
    addNotification(f.database.db(), QStringLiteral("i"), QStringLiteral("info"), 1);
    const QString route = screen.startsWith(QLatin1String("notification")) ? QStringLiteral("/dashboard")
                                                                           : QLatin1Char('/') + screen;
    auto w = f.window(route);
    w->resize(1280, 800);
    QCoreApplication::processEvents();
    QWidget *root = w.get();
    if (screen == QLatin1String("notification panel")) {
        FIND(ui::NotificationBell, bell, w.get(), QStringLiteral("notificationBell"));
        QTest::mouseClick(bell, Qt::LeftButton);
        root = bell->panel();
        QVERIFY(root && root->isVisible());
    } else if (screen == QLatin1String("notification card")) {
        auto *card = w->findChild<ui::NotificationCard *>();
        QVERIFY(card);
        card->showPreview();
        QVERIFY(card->isVisible());
        root = card;
    }
    QCoreApplication::processEvents();
    const QList<Measure> low = lowContrast(root);
    QVERIFY2(low.isEmpty(), qPrintable(report(low)));
}

QTEST_MAIN(TestContrast)
#include "tst_contrast.moc"
