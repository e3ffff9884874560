// libFuzzer target: any bytes a collar might send must give a reading or the parser's error
// text, never a crash, and the cut-out of the serial answer must hold up to the same bytes.
#include "core/collar/FrameParser.h"
#include "core/collar/ResponseText.h"

#include <cstdlib>

namespace {

const hestal::FixedClock &fixedClock()
{
    static const hestal::FixedClock c(QDateTime(QDate(2025, 3, 7), QTime(8, 5, 9), Qt::UTC));
    return c;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString raw = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString port = QStringLiteral("COM3");
    const auto result = hestal::parseSensorResponse(raw, port, QStringLiteral("7"), fixedClock());
    if (const auto *frame = std::get_if<hestal::SensorFrame>(&result)) {
        if (frame->com_port != port || frame->animal_number != QLatin1String("7") || frame->is_synced)
            std::abort();
        const QByteArray text = frame->toJsonText();
        if (text.isEmpty() || text.front() != '{' || text.back() != '}')
            std::abort();
    } else if (std::get<QString>(result) !=
               QStringLiteral("Could not parse sensor response from COM3. Raw data: ") + raw) {
        std::abort();
    }
    if (!raw.trimmed().isEmpty()) {
        const hestal::TextResult cut = hestal::extractSensorData(raw, port);
        if (cut.ok && cut.text.trimmed().isEmpty())
            std::abort();
    }
    return 0;
}
