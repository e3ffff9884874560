#pragma once
#include <QString>

namespace hestal {

// Wire words of the collar dialogue.
namespace collar {
inline constexpr char kWakeWord[] = "bovin_n";
inline constexpr char kPrompt[] = "give bovin number";
inline constexpr char kEndWord[] = "end";
} // namespace collar

// A text that is either the answer wanted or the error to report.
struct TextResult {
    bool ok = false;
    QString text;
    static TextResult success(QString t) { return {true, std::move(t)}; }
    static TextResult failure(QString t) { return {false, std::move(t)}; }
};

// Cuts the reading out of a collar's answer: the text after the last start marker when it
// looks like data, else the lines that are neither device chatter nor tiny fragments.
// Returns the text, or "Device on {com_port} responded but no sensor data found. Raw: …"
// (answer quoted up to 500 characters). The answer must not be blank.
TextResult extractSensorData(const QString &answer, const QString &comPort);

} // namespace hestal
