/*
 * Runs formatDisplayValue over two tables: each text row compares the whole returned string for
 * one input, and each value row checks that the QJsonValue overload and the QVariant overload
 * built from toVariant give the same text. The rows show that blank, null and undefined inputs
 * become a dash, that separators split words whose first letter is raised, and that the rest of
 * each word keeps its case.
 */
#include "core/util/DisplayFormat.h"

#include <QJsonValue>
#include <QtTest>

using namespace hestal;

class TestDisplayFormat : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void text_data();
    void text();
    void values_data();
    void values();
};

void TestDisplayFormat::text_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    // The dash stands for no value; the next rows show that surrounding blanks and letter case
    // still match the markers, while a marker inside longer text is ordinary text.
    QTest::newRow("empty") << ""
                           << "—";
    QTest::newRow("blanks only") << "   \t "
                                 << "—";
    QTest::newRow("null in capitals") << "NULL"
                                      << "—";
    QTest::newRow("undefined mixed case") << " UnDefined "
                                          << "—";
    QTest::newRow("null inside a text") << "null value"
                                        << "Null Value";
    QTest::newRow("underscore code") << "en_attente"
                                     << "En Attente";
    // Only a word's first letter is raised, so an all-capitals word passes unchanged and a word
    // led by a digit, as in 3kg below, stays as written.
    QTest::newRow("capitals stay") << "MANUAL"
                                   << "MANUAL";
    QTest::newRow("slash separates words") << "a/b"
                                           << "A/B";
    QTest::newRow("hyphen and underscore") << "dry-off_period"
                                           << "Dry Off Period";
    QTest::newRow("accented first letter kept whole") << "césarienne"
                                                      << "Césarienne";
    QTest::newRow("accented word start") << "élevage laitier"
                                         << "Élevage Laitier";
    QTest::newRow("runs collapse and trim") << "  __x--_y \t z  "
                                            << "X Y Z";
    QTest::newRow("digits belong to the word") << "lot2b_ok"
                                               << "Lot2b Ok";
    QTest::newRow("word starting with a digit") << "3kg"
                                                << "3kg";
    QTest::newRow("apostrophe splits") << "l'été"
                                       << "L'Été";
    // Input made only of separators gives an empty string, not the dash that blank input gives.
    QTest::newRow("only separators") << "_-_"
                                     << "";
    QTest::newRow("arabic letters untouched") << "بقرة_حلوب"
                                              << "بقرة حلوب";
}

void TestDisplayFormat::text()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(formatDisplayValue(input), expected);
}

void TestDisplayFormat::values_data()
{
    QTest::addColumn<QJsonValue>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("json null") << QJsonValue(QJsonValue::Null) << "—";
    QTest::newRow("json undefined") << QJsonValue(QJsonValue::Undefined) << "—";
    QTest::newRow("integer") << QJsonValue(42) << "42";
    QTest::newRow("decimal") << QJsonValue(12.5) << "12.5";
    QTest::newRow("bool") << QJsonValue(true) << "True";
    QTest::newRow("string") << QJsonValue(QStringLiteral("eutocique")) << "Eutocique";
}

void TestDisplayFormat::values()
{
    QFETCH(QJsonValue, input);
    QFETCH(QString, expected);
    QCOMPARE(formatDisplayValue(input), expected);
    // Converting to QVariant first must not change the text: true still gives True and 12.5 stays
    // 12.5.
    QCOMPARE(formatDisplayValue(input.toVariant()), expected);
}

QTEST_GUILESS_MAIN(TestDisplayFormat)
#include "tst_display_format.moc"
