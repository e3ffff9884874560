// The demo server's seeded herd speaks the app's French: breeds from the app's own list, and no
// text garbled by a wrong encoding ("MontbÃ©liarde").
#include "RefServerProcess.h"
#include "core/db/Breeds.h"

#include <QSet>
#include <QtTest>

using namespace hestal;
using namespace hestal::test;

namespace {

// Every text of a JSON value that shows UTF-8 read as Latin-1, or a character lost in decoding.
void collectGarbled(const QJsonValue &v, QStringList &out)
{
    if (v.isString()) {
        const QString s = v.toString();
        if (s.contains(QChar(0xC3)) || s.contains(QChar(0xC2)) || s.contains(QChar::ReplacementCharacter))
            out << s;
    } else if (v.isArray()) {
        for (const QJsonValue &item : v.toArray())
            collectGarbled(item, out);
    } else if (v.isObject()) {
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            collectGarbled(it.value(), out);
    }
}

QSet<QString> valuesOf(const QJsonArray &records, const char *field)
{
    QSet<QString> values;
    for (const QJsonValue &r : records)
        values << r.toObject().value(QLatin1String(field)).toString();
    return values;
}

} // namespace

class RefServerSeedTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void seededTextsAreTheAppsFrench()
    {
        RefServerProcess server({QStringLiteral("--seed"), QStringLiteral("300")});
        const QJsonObject all = server.allRecords();

        QStringList garbled;
        collectGarbled(all, garbled);
        QCOMPARE(garbled, QStringList());

        // Every seeded animal has a named breed; "Autre" is the breeder's own fallback.
        QSet<QString> breeds(animalBreeds().begin(), animalBreeds().end());
        breeds.remove(QStringLiteral("Autre"));
        const QJsonArray animals = all.value(QLatin1String("animal")).toArray();
        QCOMPARE(animals.size(), 300);
        QCOMPARE(valuesOf(animals, "race"), breeds);
        QCOMPARE(valuesOf(animals, "sex"),
                 (QSet<QString>{QStringLiteral("femelle"), QStringLiteral("mâle")}));
    }
};

QTEST_GUILESS_MAIN(RefServerSeedTest)
#include "tst_refserver_seed.moc"
