#pragma once
#include "core/state/AppPaths.h"

#include <QString>
#include <functional>

namespace hestal {
class AppState;
class BackupSchedule;
class Clock;
class LanguageState;
class LocalStorage;
class RecordStore;
} // namespace hestal

namespace hestal::ui {

class Backend;
class CollarBridge;
class HeatLiveRunner;

// Waits and cycles of the shell; tests shorten them.
struct Timings {
    int splashProgressMs = 1800;
    int splashWaitMs = 2200;
    int bellIntervalMs = 60000;
    int popupFirstCheckMs = 1200;
    int popupIntervalMs = 45000;
    int downloadSuccessMs = 800;
    int savedFlashMs = 2500;
    int testResultMs = 4000;
    int healthTimeoutMs = 5000;
};

// What every screen works with. The window owns none of it: main() (or a test) does.
struct UiContext {
    AppState &state;
    LanguageState &lang;
    RecordStore &store;
    const Clock &clock;
    LocalStorage &storage;
    AppPaths paths;
    QString defaultApiUrl;
    // Network work (sign-in, downloads, sync runs); null when the window runs without one.
    Backend *backend = nullptr;
    Timings timings;
    // One run of the reproduction alert generator (notifications.sync); null when there is none.
    // It may throw: the bell and the card then keep what they show.
    std::function<void()> generateAlerts;
    // The collar commands and sensor events (the collar monitor); null when the window runs
    // without collars.
    CollarBridge *collars = nullptr;
    // The automatic backups (their failure is shown on the settings screen); null without them.
    BackupSchedule *backups = nullptr;
    // Live heat detection from the collars' readings; null when the window runs without it.
    HeatLiveRunner *heat = nullptr;
};

// After a screen wrote to the record store: the pending count follows the change log (through
// the sync backend when there is one, else read at once; an unreadable log changes nothing).
void refreshPendingCount(UiContext &ctx);

} // namespace hestal::ui
