// `hestal --screenshot` from the outside: a PNG of the asked size, bad requests refused, and the
// user's stored preferences left as they were.
#include "TestSupport.h"

#include <QtTest>

using namespace hestal;

namespace {

// Outcome of one hestal run. exitCode is -1 when the process did not exit normally.
struct Run {
    int exitCode = -1;
    QByteArray err;
};

// Runs the desktop app with the offscreen platform, so it renders without a display. After 60
// seconds it is killed and waited for.
Run shoot(const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(test::binPath(QStringLiteral("hestal")), args);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
    }
    // After a crash or a kill, the exit code is not meaningful, so -1 is reported instead.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardError()};
}

// Width and height from the PNG header (IHDR comes first).
QSize pngSize(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // A PNG starts with an 8-byte signature, then the IHDR chunk's 4-byte length and 4-byte type.
    // Width and height follow as big-endian 32-bit values at offsets 16 and 20, so 24 bytes are
    // enough.
    const QByteArray head = f.read(24);
    if (head.size() < 24 || !head.startsWith("\x89PNG"))
        return {};
    // Each byte is cast through quint8 so that a signed char above 0x7F does not sign-extend into
    // the upper bits.
    auto be32 = [&](int at) {
        return (quint32(quint8(head[at])) << 24) | (quint32(quint8(head[at + 1])) << 16) |
               (quint32(quint8(head[at + 2])) << 8) | quint32(quint8(head[at + 3]));
    };
    return QSize(int(be32(16)), int(be32(20)));
}

} // namespace

class ScreenshotTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rendersRoutes_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QSize>("size");
        // Without --size, the image is 1280×800.
        QTest::newRow("sync, Arabic, light")
            << "/sync"
            << QStringList{QStringLiteral("--lang"), QStringLiteral("ar"), QStringLiteral("--theme"),
                           QStringLiteral("light")}
            << QSize(1280, 800);
        QTest::newRow("detail with id, minimum size")
            << "/animals/detail?id=42" << QStringList{QStringLiteral("--size"), QStringLiteral("960x600")}
            << QSize(960, 600);
        QTest::newRow("start screen")
            << "/" << QStringList{QStringLiteral("--lang"), QStringLiteral("en")} << QSize(1280, 800);
        // An unknown route still produces a screenshot and exits 0.
        QTest::newRow("unknown page") << "/nowhere" << QStringList{} << QSize(1280, 800);
    }

    void rendersRoutes()
    {
        QFETCH(QString, route);
        QFETCH(QStringList, extra);
        QFETCH(QSize, size);
        test::TempDataDir dir;
        const QString out = dir.file(QStringLiteral("shot.png"));
        const Run r = shoot(QStringList{QStringLiteral("--data-dir"), dir.path(),
                                        QStringLiteral("--screenshot"), route, QStringLiteral("--out"), out} +
                            extra);
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(pngSize(out), size);
        // The language and theme of a screenshot never reach the stored preferences.
        QVERIFY(!QFile::exists(dir.paths().localStorage()));
    }

    void refusesBadRequests_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("unknown language") << QStringList{QStringLiteral("--lang"), QStringLiteral("de")};
        QTest::newRow("unknown theme") << QStringList{QStringLiteral("--theme"), QStringLiteral("blue")};
        QTest::newRow("bad size") << QStringList{QStringLiteral("--size"), QStringLiteral("big")};
    }

    void refusesBadRequests()
    {
        QFETCH(QStringList, args);
        test::TempDataDir dir;
        const QString out = dir.file(QStringLiteral("shot.png"));
        const Run r =
            shoot(QStringList{QStringLiteral("--data-dir"), dir.path(), QStringLiteral("--screenshot"),
                              QStringLiteral("/sync"), QStringLiteral("--out"), out} +
                  args);
        // Each bad option exits 2 with the usage line, and no image file is left behind.
        QCOMPARE(r.exitCode, 2);
        QVERIFY(r.err.contains("usage: hestal --screenshot"));
        QVERIFY(!QFile::exists(out));
    }
};

QTEST_GUILESS_MAIN(ScreenshotTest)
#include "tst_screenshot.moc"
