// The embedded pictures and their loader: every SVG file under src/ui/kit/pictures is in the
// resources at its folder path and draws something; the breed table names pictures that exist;
// a missing picture gives a null pixmap, never a crash.
#include "TestSupport.h"
#include "ui/kit/Pictures.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QSvgRenderer>
#include <QtTest>

using namespace Qt::StringLiterals;
using hestal::ui::Pictures;

namespace {

// The fixtures folder sits in tests/; the pictures are in the source tree beside it.
const QString kSourceDir = hestal::test::sourcePath(QStringLiteral("src/ui/kit/pictures"));

// Scans every pixel and stops at the first with nonzero alpha, so a render counts as drawn only if
// at least one pixel is not fully transparent; an image with no pixels returns false.
bool hasOpaquePixel(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
        }
    }
    return false;
}

} // namespace

class TestPictures : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyPictureIsEmbeddedAndDraws_data();
    void everyPictureIsEmbeddedAndDraws();
    void resourcesHoldNoStrayPicture();
    void namedPicturesExist_data();
    void namedPicturesExist();
    void breedPictures_data();
    void breedPictures();
    void renderFitsAndCaches();
    void missingPictureGivesNullPixmap_data();
    void missingPictureGivesNullPixmap();
};

void TestPictures::everyPictureIsEmbeddedAndDraws_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("resource");
    const QDir root(kSourceDir);
    QVERIFY2(root.exists(), qPrintable(kSourceDir));
    // Walks the source folder and its subfolders for SVG files. Each row is named by the path
    // relative to the folder, and that same path after ":/" is the resource it must appear at. For
    // example, pictures/images/empty/farms.svg becomes the row "images/empty/farms.svg" with
    // resource ":/images/empty/farms.svg".
    QDirIterator it(kSourceDir, {u"*.svg"_s}, QDir::Files, QDirIterator::Subdirectories);
    int found = 0;
    while (it.hasNext()) {
        const QString file = it.next();
        const QString rel = root.relativeFilePath(file);
        QTest::newRow(qPrintable(rel)) << file << u":/"_s + rel;
        ++found;
    }
    // Without this, a wrong or empty source folder would give no rows, and the test would pass
    // having checked nothing.
    QVERIFY(found > 0);
}

void TestPictures::everyPictureIsEmbeddedAndDraws()
{
    QFETCH(QString, file);
    QFETCH(QString, resource);
    QVERIFY2(QFile::exists(resource), qPrintable(resource));

    // Self-contained drawings QtSvg renders fully: no bitmaps, no links out, no fonts, nothing
    // QtSvg skips without a word (filters, masks, clip paths, CSS classes).
    QFile source(file);
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QByteArray text = source.readAll();
    // The check runs on the raw bytes, so any of these substrings anywhere in the file fails the
    // row, even inside an XML comment.
    for (const char *banned : {"<image", "<text", "<filter", "<mask", "<clipPath", "class=", "href=\"http",
                               "href=\"data:", "<style", "@import"})
        QVERIFY2(!text.contains(banned), banned);

    QSvgRenderer renderer(resource);
    QVERIFY(renderer.isValid());
    QVERIFY(!renderer.viewBoxF().isEmpty());

    // Two boxes, one small and square and one larger and wider, so each drawing must leave a
    // visible pixel at both scales.
    for (const QSize size : {QSize(32, 32), QSize(240, 180)}) {
        const QPixmap pm = Pictures::render(resource, size, 1.0);
        QVERIFY(!pm.isNull());
        QVERIFY(hasOpaquePixel(pm.toImage()));
        // Set HESTAL_PICTURES_DUMP to save each render as a PNG. ":/images/empty/farms.svg" at
        // width 32 becomes "images_empty_farms.svg-32.png" in that folder.
        if (const QString dump = qEnvironmentVariable("HESTAL_PICTURES_DUMP"); !dump.isEmpty()) {
            QDir().mkpath(dump);
            QString name = resource.mid(2);
            name.replace(QLatin1Char('/'), QLatin1Char('_'));
            pm.save(u"%1/%2-%3.png"_s.arg(dump, name).arg(size.width()));
        }
    }
}

// A file left in the resources without a source (or under the wrong prefix) shows as a stray path.
void TestPictures::resourcesHoldNoStrayPicture()
{
    // This is the reverse of the mapping in everyPictureIsEmbeddedAndDraws_data. Dropping the
    // colon turns ":/icons/x.svg" into "/icons/x.svg", and that must exist under the source
    // folder. Only SVGs under these two tops are checked.
    for (const QString &top : {u":/images"_s, u":/icons"_s}) {
        QDirIterator it(top, {u"*.svg"_s}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString resource = it.next();
            QVERIFY2(QFile::exists(kSourceDir + resource.mid(1)), qPrintable(resource));
        }
    }
}

// The names other parts of the program use, spelt as they use them (photo extensions included).
void TestPictures::namedPicturesExist_data()
{
    QTest::addColumn<QString>("path");
    for (const QString &p : {
             // These paths have no leading colon and name JPG or WEBP files. The test expects both
             // exists and render to accept them in exactly this spelling.
             u"/images/cards/adult-cows-standing-stall-farm (1) (1).jpg"_s,
             u"/images/cards/nature-product-backdrop-farm-sunlight (1).jpg"_s,
             u"/images/cards/refresh-icon-reload-perforated-paper (1).jpg"_s,
             u"/images/cards/image.jpg"_s,
             u"/icons/farrm-icon.svg"_s,
             u"/images/No health records.svg"_s,
             u":/images/empty/animals.svg"_s,
             u":/images/empty/farms.svg"_s,
             u":/images/empty/records.svg"_s,
             u":/images/empty/search.svg"_s,
             u":/images/empty/calendar.svg"_s,
             u"/images/cows/Holstein.webp"_s,
         })
        QTest::newRow(qPrintable(p)) << p;
}

void TestPictures::namedPicturesExist()
{
    QFETCH(QString, path);
    QVERIFY(Pictures::exists(path));
    // Uses the render call without a ratio argument; the only requirement is a non-null result.
    QVERIFY(!Pictures::render(path, QSize(90, 60)).isNull());
}

void TestPictures::breedPictures_data()
{
    QTest::addColumn<QString>("race");
    QTest::addColumn<QString>("photo");
    QTest::addColumn<QString>("drawing");
    // The breed must match exactly: a different case, a dropped accent or a breed outside the list
    // gives no photo and no drawing. A missing or blank breed falls back to the Autre photo.
    // Croisée, Locale and Autre have a photo but no drawing.
    QTest::newRow("Holstein") << u"Holstein"_s << u":/images/cows/Holstein.svg"_s
                              << u":/images/breed svg/Holstein.svg"_s;
    QTest::newRow("Montbéliarde") << u"Montbéliarde"_s << u":/images/cows/Montbéliarde.svg"_s
                                  << u":/images/breed svg/Montbéliarde.svg"_s;
    QTest::newRow("Fleckvieh") << u"Fleckvieh"_s << u":/images/cows/Fleckvieh.svg"_s
                               << u":/images/breed svg/Flickveih.svg"_s;
    QTest::newRow("Normande") << u"Normande"_s << u":/images/cows/Normande.svg"_s
                              << u":/images/breed svg/Normande.svg"_s;
    QTest::newRow("Croisée") << u"Croisée"_s << u":/images/cows/Croisée.svg"_s << QString();
    QTest::newRow("Brune") << u"Brune"_s << u":/images/cows/Brune.svg"_s
                           << u":/images/breed svg/Brune des alpes.svg"_s;
    QTest::newRow("Locale") << u"Locale"_s << u":/images/cows/Locale.svg"_s << QString();
    QTest::newRow("Autre") << u"Autre"_s << u":/images/cows/Autre.svg"_s << QString();
    QTest::newRow("no breed") << QString() << u":/images/cows/Autre.svg"_s << QString();
    QTest::newRow("blank breed") << u"  "_s << u":/images/cows/Autre.svg"_s << QString();
    QTest::newRow("breed outside the list") << u"Jersey"_s << QString() << QString();
    QTest::newRow("other case") << u"holstein"_s << QString() << QString();
    QTest::newRow("accent dropped") << u"Montbeliarde"_s << QString() << QString();
}

void TestPictures::breedPictures()
{
    QFETCH(QString, race);
    QFETCH(QString, photo);
    QFETCH(QString, drawing);
    QCOMPARE(Pictures::breedPhoto(race), photo);
    QCOMPARE(Pictures::breedDrawing(race), drawing);
    // An empty expected path means "none", so only non-empty results are checked against the
    // resources.
    if (!photo.isEmpty())
        QVERIFY(Pictures::exists(photo));
    if (!drawing.isEmpty())
        QVERIFY(Pictures::exists(drawing));
}

void TestPictures::renderFitsAndCaches()
{
    const QString card = u":/images/cards/image.svg"_s; // drawn 3:2
    // The 3:2 drawing is fitted inside a 300×300 box. Width is the limit, so it becomes 300×200
    // logical. Ratio 2 doubles the pixels to 600×400 while keeping the logical size at 300×200.
    const QPixmap wide = Pictures::render(card, QSize(300, 300), 2.0);
    QCOMPARE(wide.deviceIndependentSize().toSize(), QSize(300, 200));
    QCOMPARE(wide.size(), QSize(600, 400));
    QCOMPARE(wide.devicePixelRatio(), 2.0);
    // In a 150×400 box, width is again the limit: 150 × 2/3 = 100, giving 150×100 at ratio 1.
    const QPixmap tall = Pictures::render(card, QSize(150, 400), 1.0);
    QCOMPARE(tall.size(), QSize(150, 100));

    // The same request comes from the cache; a different size or ratio is drawn anew.
    QCOMPARE(Pictures::render(card, QSize(300, 300), 2.0).cacheKey(), wide.cacheKey());
    QCOMPARE(Pictures::render(card, QSize(300, 300), 1.0).size(), QSize(300, 200));
    // A 30×30 box fits 30×20 logical; ratio 2 makes 60×40 pixels, distinct from the 600×400 entry
    // already cached.
    QCOMPARE(Pictures::render(card, QSize(30, 30), 2.0).size(), QSize(60, 40));
}

void TestPictures::missingPictureGivesNullPixmap_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("exists");
    // Every row expects a null pixmap. The exists column separates unknown paths from a known
    // picture asked for at zero width.
    QTest::newRow("unknown picture") << u":/images/cows/Jersey.svg"_s << QSize(40, 30) << false;
    QTest::newRow("unknown photo name") << u"/images/cards/missing.jpg"_s << QSize(40, 30) << false;
    QTest::newRow("empty path") << QString() << QSize(40, 30) << false;
    QTest::newRow("not a picture") << u":/images/cows/Holstein.txt"_s << QSize(40, 30) << false;
    QTest::newRow("folder") << u":/images/cows"_s << QSize(40, 30) << false;
    // Holstein.svg exists, but a zero-width box still has to yield a null pixmap rather than a
    // drawing.
    QTest::newRow("empty size") << u":/images/cows/Holstein.svg"_s << QSize(0, 30) << true;
}

void TestPictures::missingPictureGivesNullPixmap()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    QFETCH(bool, exists);
    QCOMPARE(Pictures::exists(path), exists);
    QVERIFY(Pictures::render(path, size).isNull());
}

// QTEST_MAIN builds the main function that runs each private slot in turn. Before each test, its
// matching _data slot is called to supply the rows.
QTEST_MAIN(TestPictures)
#include "tst_pictures.moc"
