// hestal-collar-sim: a serial line of smart collars on a pseudo-terminal. It waits for the
// wake-up word "bovin_n", prompts "give bovin number", reads the number and answers with the
// device's chatter, one reading and "end", the way the collars' serial adapter does.
#include "CollarModel.h"
#include "HerdMode.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QStringList>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Set only by onSignal on SIGINT or SIGTERM and tested at the top of each pass of Simulator::run,
// so the loop ends within one poll timeout of at most 200 ms after a signal.
volatile std::sig_atomic_t g_quit = 0;

void onSignal(int)
{
    g_quit = 1;
}

// Now writes the prompt on the first pass after the wake-up word, Late after promptDelayMs, Never
// not at all; a number that arrives is still taken and answered in every mode.
enum class PromptMode { Now, Late, Never };
// Chosen per collar number in answer(); a collar named in no behaviour list answers Normal.
enum class Behaviour { Normal, Silent, NoiseOnly, Garbage, Oversize };

// Collar numbers are kept as strings and are the keys of both behaviours and the simulator's
// models, so they must match the digits the host sends character for character: "07" and "7" are
// different collars.
struct Options {
    QStringList collars;
    QString format = QStringLiteral("json");
    PromptMode prompt = PromptMode::Now;
    int promptDelayMs = 1500;
    int answerDelayMs = 100;
    bool echo = false;
    bool noise = false;
    bool markers = true;
    std::map<QString, Behaviour> behaviours;
    quint32 seed = 1;
    double farmLat = 36.7525;
    double farmLon = 3.0420;
};

class Simulator {
public:
    // One CollarModel per listed collar, all with the same seed and farm centre; emplace keeps the
    // first model if a number is listed twice. The clock starts here, so every deadline is in
    // milliseconds since construction.
    Simulator(int master, Options options) : m_fd(master), m_opt(std::move(options))
    {
        for (const QString &c : m_opt.collars)
            m_models.emplace(c, CollarModel(c.toInt(), m_opt.farmLat, m_opt.farmLon, m_opt.seed));
        m_clock.start();
    }

    // Each pass fires due deadlines, then polls the master with a timeout cut down to the nearest
    // pending deadline, and hands whatever one read returns, up to 1024 bytes, to onInput.
    void run()
    {
        while (!g_quit) {
            const qint64 now = m_clock.elapsed();
            fireDue(now);
            // Example: with m_answerAt 30 ms ahead and the other deadlines at -1 the timeout
            // becomes 30; a deadline already past gives 0, so poll returns at once and the next
            // pass fires it.
            int timeout = 200;
            for (qint64 due : {m_promptAt, m_numberQuietAt, m_answerAt})
                if (due >= 0)
                    timeout = int(qBound(qint64(0), due - now, qint64(timeout)));
            pollfd p{m_fd, POLLIN, 0};
            const int rc = ::poll(&p, 1, timeout);
            // EINTR is what a signal during poll gives, so the loop goes round and sees g_quit;
            // any other poll error ends run().
            if (rc < 0 && errno != EINTR)
                return;
            if (rc > 0 && (p.revents & POLLIN)) {
                char buf[1024];
                const ssize_t n = ::read(m_fd, buf, sizeof buf);
                if (n > 0)
                    onInput(QByteArray(buf, int(n)));
            }
            // POLLHUP while nobody has the terminal open: keep waiting for the next opener.
            if (rc > 0 && (p.revents & POLLHUP) && !(p.revents & POLLIN))
                ::usleep(50 * 1000);
        }
    }

private:
    // The master is non-blocking, so a full line returns EAGAIN; this retries every millisecond
    // until every byte is written, and on any other error drops the rest without reporting it.
    void write(const QByteArray &bytes)
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(m_fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                if (errno == EAGAIN) {
                    ::usleep(1000);
                    continue;
                }
                return;
            }
            done += n;
        }
    }

    // Feeds received bytes into the exchange: the wake-up word starts a new one, and while a
    // number is awaited its digits are collected. Example: one read of "bovin_n12" leaves "12" in
    // m_number and the quiet deadline 150 ms ahead.
    void onInput(const QByteArray &bytes)
    {
        m_in += bytes;
        // lastIndexOf, so several wake-up words in one read start a single exchange from the last
        // of them; it also clears any number, quiet deadline or answer still pending.
        const qsizetype wake = m_in.lastIndexOf("bovin_n");
        if (wake >= 0) {
            if (m_opt.echo)
                write("received " + QByteArray::number(m_in.size()) + " bytes: " + m_in.trimmed() + "\r\n");
            // Keeps only what follows the seven characters of the wake-up word, so digits sent in
            // the same read count towards the number.
            m_in = m_in.mid(wake + 7);
            m_awaitingNumber = true;
            m_number.clear();
            m_numberQuietAt = -1;
            m_answerAt = -1;
            m_promptAt =
                m_opt.prompt == PromptMode::Never
                    ? -1
                    : m_clock.elapsed() + (m_opt.prompt == PromptMode::Late ? m_opt.promptDelayMs : 0);
        }
        // Outside an exchange nothing is kept, so chatter between exchanges cannot pile up in
        // m_in.
        if (!m_awaitingNumber) {
            m_in.clear();
            return;
        }
        // The number arrives without a line ending: it is complete once the line goes quiet.
        for (char c : std::as_const(m_in))
            if (c >= '0' && c <= '9')
                m_number += c;
        m_in.clear();
        if (!m_number.isEmpty())
            m_numberQuietAt = m_clock.elapsed() + 150;
    }

    // The deadlines are checked in the order prompt, number, answer, and the answer deadline is
    // set from the same now, so with answerDelayMs 0 the answer goes out in the same call that
    // closes the number.
    void fireDue(qint64 now)
    {
        if (m_promptAt >= 0 && now >= m_promptAt) {
            m_promptAt = -1;
            write("give bovin number\r\n");
        }
        if (m_numberQuietAt >= 0 && now >= m_numberQuietAt) {
            m_numberQuietAt = -1;
            m_awaitingNumber = false;
            m_promptAt = -1; // a number that came before a late prompt cancels it
            if (m_opt.echo)
                write("received " + QByteArray::number(m_number.size()) + " bytes: " + m_number + "\r\n");
            // A wake-up word that comes before m_answerAt sets it back to -1, so that answer is
            // dropped and only the new exchange is answered.
            m_pending = m_number;
            m_answerAt = now + m_opt.answerDelayMs;
        }
        if (m_answerAt >= 0 && now >= m_answerAt) {
            m_answerAt = -1;
            answer(QString::fromLatin1(m_pending));
        }
    }

    // Any name other than kv, csv or mixed gives JSON. m_mixed belongs to the simulator, not to a
    // collar, so "mixed" rotates across the whole line: answers to collars 1, 2 and 1 come out
    // Json, KeyValue, Csv.
    CollarModel::Format nextFormat()
    {
        if (m_opt.format == QLatin1String("kv"))
            return CollarModel::Format::KeyValue;
        if (m_opt.format == QLatin1String("csv"))
            return CollarModel::Format::Csv;
        if (m_opt.format == QLatin1String("mixed")) {
            static const CollarModel::Format cycle[] = {
                CollarModel::Format::Json, CollarModel::Format::KeyValue, CollarModel::Format::Csv};
            return cycle[m_mixed++ % 3];
        }
        return CollarModel::Format::Json;
    }

    // A number with no model gets no bytes at all, just like a Silent collar. Only a Normal answer
    // uses the noise and marker options, takes a reading from the model and moves the mixed-format
    // rotation on.
    void answer(const QString &number)
    {
        auto model = m_models.find(number);
        if (model == m_models.end())
            return; // no collar by that number on this line
        const auto b = m_opt.behaviours.find(number);
        const Behaviour behaviour = b == m_opt.behaviours.end() ? Behaviour::Normal : b->second;
        const QByteArray n = number.toLatin1();
        QByteArray out;
        switch (behaviour) {
        case Behaviour::Silent:
            return;
        case Behaviour::NoiseOnly:
            out = "received 3 bytes:\r\nbovin " + n + "\r\nok\r\nend\r\n";
            break;
        case Behaviour::Garbage:
            out = "appel au bovin " + n + "\r\nsuccess listning\r\n?? :: ##\r\nend\r\n";
            break;
        // Adds whole lines until the answer holds at least 20000 bytes.
        case Behaviour::Oversize: {
            out = "appel au bovin " + n + "\r\nsuccess listning\r\n";
            const QByteArray line = "AX:0.125 AY:0.250 AZ:9.810 GX:0.010 GY:0.020 GZ:0.030\r\n";
            while (out.size() < 20000)
                out += line;
            break; // no "end": the reader has to stop on size
        }
        case Behaviour::Normal:
            if (m_opt.noise)
                out += "received 64 bytes:\r\nbovin " + n + "\r\n";
            if (m_opt.markers)
                out += "appel au bovin " + n + "\r\nlistning to bovin " + n + " ....\r\nsuccess listning\r\n";
            // The reading is stamped with the local wall clock at the moment of answering, not
            // with the simulator's elapsed clock.
            out += model->second.nextReading(nextFormat(), QDateTime::currentDateTime()) + "\r\nend\r\n";
            break;
        }
        write(out);
    }

    // The pseudo-terminal's master end, made non-blocking in main before the simulator is built.
    int m_fd;
    Options m_opt;
    std::map<QString, CollarModel> m_models;
    QElapsedTimer m_clock;
    // Always empty between calls of onInput, since both of its branches clear it.
    QByteArray m_in;
    QByteArray m_number;
    // The number the answer is for, copied from m_number when the line goes quiet.
    QByteArray m_pending;
    // True from the wake-up word until the quiet deadline fires; while false, onInput throws input
    // away.
    bool m_awaitingNumber = false;
    // The three deadlines are milliseconds on m_clock, -1 meaning none is pending.
    qint64 m_promptAt = -1;
    qint64 m_numberQuietAt = -1;
    qint64 m_answerAt = -1;
    int m_mixed = 0;
};

// Flattens repeated options and comma lists into one list: "--silent 2,3 --silent 5" gives 2, 3,
// 5, with spaces trimmed and empty items skipped.
QStringList listOption(const QCommandLineParser &p, const QString &name)
{
    QStringList out;
    for (const QString &v : p.values(name))
        for (const QString &part : v.split(QLatin1Char(','), Qt::SkipEmptyParts))
            out << part.trimmed();
    return out;
}

} // namespace

// Herd mode returns before any terminal is opened; otherwise the terminal's name is printed and
// the collars answer until SIGINT or SIGTERM.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("hestal-collar-sim"));
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Smart collars answering on a pseudo-terminal."));
    p.addHelpOption();
    const auto opt = [&](const char *name, const char *help, const char *value = nullptr,
                         const char *def = nullptr) {
        QCommandLineOption o(QString::fromLatin1(name), QString::fromLatin1(help));
        if (value)
            o.setValueName(QString::fromLatin1(value));
        if (def)
            o.setDefaultValue(QString::fromLatin1(def));
        p.addOption(o);
    };
    opt("link", "Make a symbolic link to the terminal at PATH.", "PATH");
    opt("collars", "Collars 1..N answer on the line.", "N", "3");
    opt("animals", "Collar numbers that answer (comma list; replaces --collars).", "LIST");
    opt("format", "Reading format: json, kv, csv or mixed.", "FORMAT", "json");
    opt("prompt", "When to prompt after the wake-up word: now, late or never.", "WHEN", "now");
    opt("prompt-delay-ms", "Delay of a late prompt.", "MS", "1500");
    opt("answer-delay-ms", "Delay between the number and the answer.", "MS", "100");
    opt("echo", "Echo what was received (\"received N bytes: …\").");
    opt("noise", "Add chatter lines before the reading.");
    opt("no-markers", "Leave out the device's start markers.");
    opt("silent", "Collars that never answer.", "LIST");
    opt("noise-only", "Collars that answer chatter only.", "LIST");
    opt("garbage", "Collars that answer text that is no reading.", "LIST");
    opt("oversize", "Collars that answer far more than a reading, without \"end\".", "LIST");
    opt("seed", "Random seed of the readings.", "N", "1");
    opt("farm", "Farm centre as LAT,LON.", "LAT,LON", "36.7525,3.0420");
    opt("herd-db", "Herd mode: write a simulated herd's readings into this existing database and exit.",
        "FILE");
    opt("herd-truth", "Herd mode: write the herd's heats and fevers here as JSON lines.", "FILE");
    opt("cows", "Herd mode: number of cows (collars 1..N).", "N", "50");
    opt("days", "Herd mode: days simulated.", "N", "30");
    opt("start", "Herd mode: first day simulated (UTC).", "YYYY-MM-DD", "2026-03-01");
    opt("interval", "Herd mode: seconds between two readings of a collar.", "S", "300");
    p.process(app);

    if (p.isSet(QStringLiteral("herd-db"))) {
        HerdConfig herd;
        // A missing or non-numeric value reads as 0 and is raised by the floors: at least one cow,
        // one day and 10 seconds between readings.
        herd.cows = std::max(1, p.value(QStringLiteral("cows")).toInt());
        herd.days = std::max(1, p.value(QStringLiteral("days")).toInt());
        herd.intervalSeconds = std::max(10, p.value(QStringLiteral("interval")).toInt());
        herd.seed = p.value(QStringLiteral("seed")).toUInt();
        const QDate start = QDate::fromString(p.value(QStringLiteral("start")), Qt::ISODate);
        if (!start.isValid()) {
            std::fprintf(stderr, "--start must be a date YYYY-MM-DD\n");
            return 64;
        }
        // Herd time starts at midnight UTC of the given date.
        herd.start = QDateTime(start, QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
        return runHerdMode(herd, p.value(QStringLiteral("herd-db")), p.value(QStringLiteral("herd-truth")));
    }

    Options o;
    // --animals replaces --collars only when it yields at least one number; --collars N gives "1"
    // to "N", and N of 0 or less gives no collar, so nothing answers.
    o.collars = listOption(p, QStringLiteral("animals"));
    if (o.collars.isEmpty())
        for (int i = 1; i <= p.value(QStringLiteral("collars")).toInt(); ++i)
            o.collars << QString::number(i);
    o.format = p.value(QStringLiteral("format"));
    const QString prompt = p.value(QStringLiteral("prompt"));
    // Any value other than late or never means Now.
    o.prompt = prompt == QLatin1String("late")    ? PromptMode::Late
               : prompt == QLatin1String("never") ? PromptMode::Never
                                                  : PromptMode::Now;
    o.promptDelayMs = p.value(QStringLiteral("prompt-delay-ms")).toInt();
    o.answerDelayMs = p.value(QStringLiteral("answer-delay-ms")).toInt();
    o.echo = p.isSet(QStringLiteral("echo"));
    o.noise = p.isSet(QStringLiteral("noise"));
    o.markers = !p.isSet(QStringLiteral("no-markers"));
    // Each list overwrites earlier ones, so a collar named in several takes the last: oversize
    // over garbage over noise-only over silent.
    for (const QString &c : listOption(p, QStringLiteral("silent")))
        o.behaviours[c] = Behaviour::Silent;
    for (const QString &c : listOption(p, QStringLiteral("noise-only")))
        o.behaviours[c] = Behaviour::NoiseOnly;
    for (const QString &c : listOption(p, QStringLiteral("garbage")))
        o.behaviours[c] = Behaviour::Garbage;
    for (const QString &c : listOption(p, QStringLiteral("oversize")))
        o.behaviours[c] = Behaviour::Oversize;
    o.seed = p.value(QStringLiteral("seed")).toUInt();
    // Taken only when there are exactly two comma parts, otherwise the defaults stay; a part that
    // is not a number becomes 0.0.
    const QStringList farm = p.value(QStringLiteral("farm")).split(QLatin1Char(','));
    if (farm.size() == 2) {
        o.farmLat = farm.at(0).toDouble();
        o.farmLon = farm.at(1).toDouble();
    }

    int master = -1, slave = -1;
    char name[256] = {};
    // openpty fills in both descriptors and the slave's device name, which is what gets printed
    // and linked.
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        std::perror("openpty");
        return 1;
    }
    // Raw line until the host opens it, so nothing is echoed back to us meanwhile. The slave
    // stays open here too: the line survives the host closing and reopening the port.
    termios tio{};
    ::tcgetattr(slave, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(slave, TCSANOW, &tio);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);

    const QString link = p.value(QStringLiteral("link"));
    if (!link.isEmpty()) {
        // Whatever already sits at the link path is removed first, so QFile::link can create the
        // link there.
        QFile::remove(link);
        if (!QFile::link(QString::fromLocal8Bit(name), link)) {
            std::fprintf(stderr, "cannot create the link %s\n", qPrintable(link));
            return 1;
        }
    }
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    // Flushed at once so a script reading stdout through a pipe learns the device name before the
    // simulator starts answering.
    std::printf("%s\n", name);
    std::fflush(stdout);

    // run() returns on a signal or a poll error; the link and both ends of the terminal are then
    // cleaned up.
    Simulator(master, o).run();

    if (!link.isEmpty())
        QFile::remove(link);
    ::close(slave);
    ::close(master);
    return 0;
}
