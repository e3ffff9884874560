// The application icon as the windows and the tray get it, the committed .ico that Windows
// executables carry, and the tray notifier's permission.
#include "TestSupport.h"
#include "ui/platform/AppIcon.h"
#include "ui/platform/TrayNotifier.h"

#include <QImageReader>
#include <QSystemTrayIcon>
#include <QtTest>

using namespace hestal;

namespace {

// The committed renders, beside the SVG they come from.
QString iconFile(const QString &name)
{
    return hestal::test::sourcePath(QStringLiteral("packaging/icons/") + name);
}

QImage rendered(int size)
{
    return QImage(iconFile(QStringLiteral("hestal-%1.png").arg(size)))
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

class TestDesktopIntegration : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void applicationIcon_data();
    void applicationIcon();
    void icoFile();
    void trayPermissionFollowsTheTray();
};

void TestDesktopIntegration::applicationIcon_data()
{
    QTest::addColumn<int>("size");
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        QTest::addRow("%d", size) << size;
}

void TestDesktopIntegration::applicationIcon()
{
    QFETCH(int, size);
    const QIcon icon = ui::applicationIcon();
    QVERIFY(icon.availableSizes().contains(QSize(size, size)));
    // The embedded picture of that size is the committed render, not a scaled neighbour.
    const QImage shown =
        icon.pixmap(QSize(size, size), 1.0).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(shown.size(), QSize(size, size));
    QCOMPARE(shown, rendered(size));
}

void TestDesktopIntegration::icoFile()
{
    QImageReader reader(iconFile(QStringLiteral("hestal.ico")));
    const QList<int> sizes{16, 24, 32, 48, 64, 128, 256};
    QCOMPARE(reader.imageCount(), sizes.size());
    for (int i = 0; i < sizes.size(); ++i) {
        QVERIFY(reader.jumpToImage(i));
        const QImage image = reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(image.size(), QSize(sizes.at(i), sizes.at(i)));
        QCOMPARE(image, rendered(sizes.at(i)));
    }
}

void TestDesktopIntegration::trayPermissionFollowsTheTray()
{
    // Headless runs have no tray; a desktop session may. Either way the answer must be the tray's.
    ui::TrayNotifier notifier(ui::applicationIcon(), QStringLiteral("Hestal Desktop"));
    QVERIFY(!notifier.isPermissionGranted());
    const bool tray = QSystemTrayIcon::isSystemTrayAvailable();
    QCOMPARE(notifier.requestPermission() == NotificationPermission::Granted, tray);
    QCOMPARE(notifier.isPermissionGranted(), tray);
}

QTEST_MAIN(TestDesktopIntegration)
#include "tst_desktop_integration.moc"
