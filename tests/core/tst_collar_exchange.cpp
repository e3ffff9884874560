// One interrogation over a real pseudo-terminal against the collar simulator, the cut-out of
// the reading from the device's chatter, the serial settings, and the manual command line.
#include "core/collar/CollarExchange.h"
#include "core/collar/FrameParser.h"

#include "CollarTestKit.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QtTest>
#include <thread>

using namespace hestal;
using namespace std::chrono_literals;

namespace {

// Short windows so a test run does not sit through the device's real pauses.
ExchangeTimings fastTimings()
{
    ExchangeTimings t;
    // The prompt window bounds the wait for the device's prompt after the wake-up word. The "late
    // prompt" row's 300 ms delay must stay inside its 700 ms.
    t.promptWindow = 700ms;
    t.pauseAfterNumber = 250ms;
    t.perReadTimeout = 3000ms;
    return t;
}

// One line from the exchange's log callback. Direction is "TX" or "RX" in the tests, and data is
// the text sent or received.
struct LogLine {
    QString direction;
    QString data;
};

// The final result of an exchange together with every line it logged, in order.
struct Exchange {
    TextResult result;
    QList<LogLine> log;
};

// Opens the port with default serial settings and runs one exchange with the given animal number,
// recording each logged line. The caller may pass a stop handle to end it from another thread;
// otherwise a local handle is used.
Exchange interrogate(const QString &port, const QString &animal, quint64 answerWindowSecs = 2,
                     const StopHandle *externalStop = nullptr)
{
    CollarPort collar;
    OpenedPort opened = openCollarPort(port, SerialSettings{});
    // qFatal aborts the whole test binary, because none of these checks can run without the port.
    if (!opened.port)
        qFatal("%s", qPrintable(opened.error));
    // The opened port moves into the CollarPort, and the exchange talks through that CollarPort.
    collar.serial = std::move(opened.port);
    StopHandle ownStop;
    Exchange e;
    e.result = exchangeWithCollar(
        collar, port, animal, answerWindowSecs,
        [&](const QString &d, const QString &text) {
            // The callback appends into e by reference. e lives until the function returns, which
            // is after the exchange has finished calling back.
            e.log.append({d, text});
        },
        externalStop ? *externalStop : ownStop, fastTimings());
    return e;
}

} // namespace

class CollarExchangeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cutOut_data();
    void cutOut();
    void settingsMapping_data();
    void settingsMapping();
    void openFailure();
    void dialogue_data();
    void dialogue();
    void failures_data();
    void failures();
    void oversizedAnswerIsCapped();
    void stopEndsTheAnswerWindow();
    void manualCommandLine();
};

void CollarExchangeTest::cutOut_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");

    // The text after the last marker, "success listning", is kept verbatim, and the line end
    // before it is dropped.
    QTest::newRow("text after the last marker")
        << "listning to bovin 12 .....success listning\nLAT:36.1 LNG:2.9 TEMP:38.5 end" << true
        << "LAT:36.1 LNG:2.9 TEMP:38.5 end";
    // Markers match in any letter case even with dots and blanks inside them, and the data's own
    // "\r\n" survives untouched.
    QTest::newRow("markers in any letter case, dots and blanks skipped")
        << "APPEL AU BOVIN 4\r\nGive Bovin Number . . .\r\n{\"t\":38}\r\nend" << true << "{\"t\":38}\r\nend";
    // With no marker, the answer is filtered line by line. The "received…" and "bovin 12" lines
    // are dropped, and the data line gets a trailing "\n".
    QTest::newRow("no markers: only the data line survives")
        << "received 64 bytes:\nbovin 12\n1,2,3,4,5,6,7,8,9,10,11,12,13,14,15" << true
        << "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15\n";
    // "appel au bovin 3" is a marker, but the "ok" after it is not data. The line fallback
    // therefore keeps only "T:38.5".
    QTest::newRow("marker without data after it falls back to the lines")
        << "T:38.5\r\nappel au bovin 3\r\nok" << true << "T:38.5\n";
    // "ok" and "end" are short and dropped. "T:1" is just as short but kept because it carries
    // data, and "abcdefg" is kept for its length.
    QTest::newRow("short lines dropped unless they carry data") << "ok\r\nend\r\nT:1\r\nabcdefg\r\n"
                                                                << true << "T:1\nabcdefg\n";
    // Every line holds a noise word, so nothing survives. The result fails and quotes the raw
    // answer.
    QTest::newRow("noise words anywhere in a line") << "Received 3 BYTES: x=1\nbovi\nxx bovin_n yy" << false
                                                    << "Device on COM5 responded but no sensor data found. "
                                                       "Raw: Received 3 BYTES: x=1\nbovi\nxx bovin_n yy";
    const QString longNoise = QStringLiteral("received ") + QString(900, QLatin1Char('z'));
    // The quoted answer is the first 500 of the 900-plus characters.
    QTest::newRow("the quoted answer is cut at 500 characters")
        << longNoise << false
        << QStringLiteral("Device on COM5 responded but no sensor data found. Raw: ") + longNoise.left(500);
}

void CollarExchangeTest::cutOut()
{
    QFETCH(QString, answer);
    QFETCH(bool, ok);
    QFETCH(QString, text);
    const TextResult r = extractSensorData(answer, QStringLiteral("COM5"));
    QCOMPARE(r.ok, ok);
    QCOMPARE(r.text, text);
}

void CollarExchangeTest::settingsMapping_data()
{
    QTest::addColumn<QVariant>("baud");
    QTest::addColumn<QVariant>("dataBits");
    QTest::addColumn<QVariant>("parity");
    QTest::addColumn<QVariant>("stopBits");
    QTest::addColumn<int>("wantBaud");
    QTest::addColumn<int>("wantData");
    QTest::addColumn<int>("wantParity");
    QTest::addColumn<int>("wantStop");
    // An invalid QVariant means "leave the field unset", so the settings keep their defaults of
    // 115200 baud, 8 data bits, no parity and one stop bit.
    const QVariant none;
    QTest::newRow("defaults") << none << none << none << none << 115200 << int(QSerialPort::Data8)
                              << int(QSerialPort::NoParity) << int(QSerialPort::OneStop);
    QTest::newRow("7E2") << QVariant(9600) << QVariant(7) << QVariant(QStringLiteral("even")) << QVariant(2)
                         << 9600 << int(QSerialPort::Data7) << int(QSerialPort::EvenParity)
                         << int(QSerialPort::TwoStop);
    QTest::newRow("odd") << none << QVariant(8) << QVariant(QStringLiteral("odd")) << QVariant(1) << 115200
                         << int(QSerialPort::Data8) << int(QSerialPort::OddParity)
                         << int(QSerialPort::OneStop);
    // Values that are not mapped fall back to the defaults: 5 data bits, "EVEN" in upper case and
    // 3 stop bits. Parity names are matched in lower case only here.
    QTest::newRow("EVEN upper case and 5 data bits")
        << none << QVariant(5) << QVariant(QStringLiteral("EVEN")) << QVariant(3) << 115200
        << int(QSerialPort::Data8) << int(QSerialPort::NoParity) << int(QSerialPort::OneStop);
}

void CollarExchangeTest::settingsMapping()
{
    QFETCH(QVariant, baud);
    QFETCH(QVariant, dataBits);
    QFETCH(QVariant, parity);
    QFETCH(QVariant, stopBits);
    QFETCH(int, wantBaud);
    QFETCH(int, wantData);
    QFETCH(int, wantParity);
    QFETCH(int, wantStop);
    // Only the fields given a valid variant are overwritten. The rest show the defaults the
    // mapping functions fall back on.
    SerialSettings s;
    if (baud.isValid())
        s.baudRate = baud.toUInt();
    if (dataBits.isValid())
        s.dataBits = quint8(dataBits.toUInt());
    if (parity.isValid())
        s.parity = parity.toString();
    if (stopBits.isValid())
        s.stopBits = quint8(stopBits.toUInt());
    QCOMPARE(int(s.baud()), wantBaud);
    QCOMPARE(int(s.qtDataBits()), wantData);
    QCOMPARE(int(s.qtParity()), wantParity);
    QCOMPARE(int(s.qtStopBits()), wantStop);
}

void CollarExchangeTest::openFailure()
{
    test::TempDataDir dir;
    const QString missing = dir.file(QStringLiteral("no-such-tty"));
    SerialSettings s;
    s.baudRate = 9600;
    const OpenedPort opened = openCollarPort(missing, s);
    QVERIFY(!opened.port);
    // The error names the path and the baud rate, then a colon.
    QVERIFY2(opened.error.startsWith(QStringLiteral("Cannot open %1 at 9600 baud: ").arg(missing)),
             qPrintable(opened.error));
    // Something must follow the colon, so the underlying reason is never empty.
    QVERIFY(opened.error.size() > QStringLiteral("Cannot open %1 at 9600 baud: ").arg(missing).size());
}

void CollarExchangeTest::dialogue_data()
{
    QTest::addColumn<QStringList>("simArgs");
    // expectPrompt says whether the log must show the device's prompt between the wake-up word and
    // the number.
    QTest::addColumn<bool>("expectPrompt");
    QTest::newRow("json, prompt at once")
        << QStringList{QStringLiteral("--format"), QStringLiteral("json")} << true;
    // The prompt comes 300 ms after the wake-up word, still inside the 700 ms prompt window, so
    // the exchange waits for it before sending the number.
    QTest::newRow("pairs, late prompt")
        << QStringList{QStringLiteral("--format"),          QStringLiteral("kv"),
                       QStringLiteral("--prompt"),          QStringLiteral("late"),
                       QStringLiteral("--prompt-delay-ms"), QStringLiteral("300")}
        << true;
    // The device never prompts. The number is sent once the prompt window runs out, and the
    // reading still succeeds.
    QTest::newRow("csv, never prompts") << QStringList{QStringLiteral("--format"), QStringLiteral("csv"),
                                                       QStringLiteral("--prompt"), QStringLiteral("never")}
                                        << false;
    QTest::newRow("echo and noise without markers")
        << QStringList{QStringLiteral("--format"), QStringLiteral("csv"), QStringLiteral("--echo"),
                       QStringLiteral("--noise"), QStringLiteral("--no-markers")}
        << true;
}

void CollarExchangeTest::dialogue()
{
    QFETCH(QStringList, simArgs);
    QFETCH(bool, expectPrompt);
    test::CollarSimulator sim(simArgs);
    // Collar number "2" is asked, and the same number is searched for among the sent lines below.
    const Exchange e = interrogate(sim.port(), QStringLiteral("2"));
    QVERIFY2(e.result.ok, qPrintable(e.result.text));

    // The reading parses, and the dialogue went: wake-up word, prompt, number, answer.
    const auto parsed = parseSensorResponse(e.result.text, sim.port(), QStringLiteral("2"));
    QVERIFY2(std::holds_alternative<SensorFrame>(parsed), qPrintable(e.result.text));
    const SensorFrame &f = std::get<SensorFrame>(parsed);
    QVERIFY(f.temperature > 36 && f.temperature < 42);
    // The position must lie within 0.05 of the simulator's latitude, so the parsed numbers come
    // from the real answer.
    QVERIFY(qAbs(f.latitude - 36.7525) < 0.05);

    QVERIFY(e.log.size() >= 3);
    QCOMPARE(e.log.first().direction, QStringLiteral("TX"));
    QCOMPARE(e.log.first().data, QStringLiteral("bovin_n"));
    // numberAt ends on the last TX line that equals "2", the animal number.
    int numberAt = -1;
    for (int i = 0; i < e.log.size(); ++i)
        if (e.log.at(i).direction == QLatin1String("TX") && e.log.at(i).data == QLatin1String("2"))
            numberAt = i;
    QVERIFY(numberAt > 0);
    // A prompted dialogue is TX wake-up word, RX prompt, TX number, so the number sits at index 2.
    // Without a prompt it would sit at index 1.
    const bool prompted = numberAt == 2 && e.log.at(1).direction == QLatin1String("RX") &&
                          e.log.at(1).data.contains(QLatin1String("give bovin number"));
    QCOMPARE(prompted, expectPrompt);
    // The exchange ends on a received line that carries the answer's "end".
    QCOMPARE(e.log.last().direction, QStringLiteral("RX"));
    QVERIFY(e.log.last().data.contains(QLatin1String("end")));
}

void CollarExchangeTest::failures_data()
{
    QTest::addColumn<QStringList>("simArgs");
    QTest::addColumn<QString>("error");
    // The "%1" is filled with the simulator's port when the test compares.
    QTest::newRow("silence") << QStringList{QStringLiteral("--silent"), QStringLiteral("2")}
                             << "No response from device on %1";
    // The simulator serves collar 1 only, so asking for collar 2 gets silence.
    QTest::newRow("unknown collar") << QStringList{QStringLiteral("--collars"), QStringLiteral("1")}
                                    << "No response from device on %1";
    // The device answers, but only with noise lines. That answer is quoted whole after "Raw: ".
    QTest::newRow("noise only")
        << QStringList{QStringLiteral("--noise-only"), QStringLiteral("2")}
        << "Device on %1 responded but no sensor data found. Raw: received 3 bytes:\r\nbovin 2\r\nok\r\nend";
}

void CollarExchangeTest::failures()
{
    QFETCH(QStringList, simArgs);
    QFETCH(QString, error);
    test::CollarSimulator sim(simArgs);
    // A one-second answer window keeps the silent cases short.
    const Exchange e = interrogate(sim.port(), QStringLiteral("2"), 1);
    QVERIFY(!e.result.ok);
    // The answer is quoted as received; its line end may or may not have come with "end".
    QVERIFY2(e.result.text == error.arg(sim.port()) ||
                 e.result.text == error.arg(sim.port()) + QStringLiteral("\r\n"),
             qPrintable(e.result.text));
}

void CollarExchangeTest::oversizedAnswerIsCapped()
{
    test::CollarSimulator sim({QStringLiteral("--oversize"), QStringLiteral("3")});
    // A 20-second answer window makes sure the size cap, not the window, ends the read.
    const Exchange e = interrogate(sim.port(), QStringLiteral("3"), 20);
    // Reading stops past 8192 bytes, one read buffer at most beyond it; the simulator sent 20000.
    const QString rx = e.log.last().data;
    QCOMPARE(e.log.last().direction, QStringLiteral("RX"));
    QVERIFY2(rx.size() > 8192 && rx.size() <= 8192 + 2048, qPrintable(QString::number(rx.size())));
    // What was read is the head of an answer whose end never came: no reading is passed on.
    QVERIFY(!e.result.ok);
    // The message quotes only the first 500 characters of what was read.
    QCOMPARE(e.result.text,
             QStringLiteral("Device on %1 sent more than 8192 bytes without ending its answer; "
                            "reading dropped. Raw: %2")
                 .arg(sim.port(), rx.left(500)));
}

void CollarExchangeTest::stopEndsTheAnswerWindow()
{
    // Collar 1 never answers, and the answer window is 120 s. A second thread stops the exchange
    // after 1.5 s.
    test::CollarSimulator sim({QStringLiteral("--silent"), QStringLiteral("1")});
    StopHandle stop;
    std::thread stopper([&] {
        std::this_thread::sleep_for(1500ms);
        stop.stop();
    });
    QElapsedTimer t;
    t.start();
    const Exchange e = interrogate(sim.port(), QStringLiteral("1"), 120, &stop);
    // The thread is joined before any check. A failing QVERIFY returns early, and a std::thread
    // destroyed while still joinable calls std::terminate.
    stopper.join();
    QVERIFY(!e.result.ok);
    // Far short of the two-minute window it was given.
    QVERIFY2(t.elapsed() < 30000, qPrintable(QString::number(t.elapsed())));
}

void CollarExchangeTest::manualCommandLine()
{
    test::CollarSimulator sim({QStringLiteral("--echo")});
    // sendLineToPort opens the port itself, sends the line and collects whatever comes back for
    // 1500 ms.
    const TextResult r = sendLineToPort(sim.port(), QStringLiteral("bovin_n"), 1500ms);
    QVERIFY2(r.ok, qPrintable(r.text));
    // The simulator echoes what it got: the word and its CR LF, 9 bytes.
    QVERIFY2(r.text.contains(QLatin1String("received 9 bytes: bovin_n")), qPrintable(r.text));
    // The simulator answers the wake-up word with its prompt.
    QVERIFY(r.text.contains(QLatin1String("give bovin number")));

    const TextResult missing =
        sendLineToPort(sim.port() + QStringLiteral("-gone"), QStringLiteral("1"), 500ms);
    QVERIFY(!missing.ok);
    // This open error names the path but, unlike openCollarPort's, no baud rate.
    QVERIFY(missing.text.startsWith(QStringLiteral("Cannot open %1-gone: ").arg(sim.port())));
}

QTEST_GUILESS_MAIN(CollarExchangeTest)
#include "tst_collar_exchange.moc"
