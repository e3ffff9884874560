// The one list of screens. A new screen is a folder with its widget and one entry here.
#include "ui/animals/AnimalDetailScreen.h"
#include "ui/animals/AnimalsScreen.h"
#include "ui/calendar/CalendarScreen.h"
#include "ui/cycles/CyclesScreen.h"
#include "ui/dashboard/DashboardScreen.h"
#include "ui/farms/FarmDetailScreen.h"
#include "ui/farms/FarmsScreen.h"
#include "ui/health/HealthScreen.h"
#include "ui/heat/HeatDetectionScreen.h"
#include "ui/inseminations/InseminationsScreen.h"
#include "ui/milk/MilkScreen.h"
#include "ui/monitor/MonitorScreen.h"
#include "ui/settings/SettingsScreen.h"
#include "ui/setup/SetupScreen.h"
#include "ui/shell/PlaceholderScreen.h"
#include "ui/shell/Router.h"
#include "ui/shell/ScreenRegistry.h"
#include "ui/sync/SyncScreen.h"

namespace hestal::ui {

namespace {
// For screens built from the context and parent alone; the route and entry are ignored.
template <typename T> QWidget *make(UiContext &ctx, const Route &, const ScreenEntry &, QWidget *parent)
{
    return new T(ctx, parent);
}

// The id comes from the query. An address without it, such as "/animals/detail", passes an empty
// string. Example: "/animals/detail?id=42" passes "42".
QWidget *makeAnimalDetail(UiContext &ctx, const Route &route, const ScreenEntry &, QWidget *parent)
{
    return new AnimalDetailScreen(ctx, route.param(QStringLiteral("id")), parent);
}

// The farm detail screen takes its id from the query in the same way as the animal detail screen.
QWidget *makeFarmDetail(UiContext &ctx, const Route &route, const ScreenEntry &, QWidget *parent)
{
    return new FarmDetailScreen(ctx, route.param(QStringLiteral("id")), parent);
}

// The setup screen says why it is shown when a refused token brought the user back to it.
QWidget *makeSetup(UiContext &ctx, const Route &route, const ScreenEntry &, QWidget *parent)
{
    auto *setup = new SetupScreen(ctx, parent);
    // Only the exact value "expired" shows the notice; any other value, or none, gives the plain
    // form.
    if (route.param(QStringLiteral("session")) == QLatin1String("expired"))
        setup->showSessionExpired();
    return setup;
}
} // namespace

// The list is a function-local static, built once on first call. Its entries therefore keep their
// addresses for the program's life, which lets findScreen return pointers into it.
const QList<ScreenEntry> &screenRegistry()
{
    using enum NavSection;
    // Designated initialisers must follow the field order of ScreenEntry. The entries for "/",
    // "/setup" and the two detail pages have no section, so the sidebar never lists them. "/" has
    // no factory because the window builds the start screen itself. The detail paths reuse the
    // title and icon of their lists. "/iot-monitor" uses fixed text instead of dictionary keys for
    // both its title and its sidebar label.
    static const QList<ScreenEntry> entries = {
        {.path = "/", .inShell = false},
        {.path = "/setup", .inShell = false, .factory = makeSetup},
        {.path = "/dashboard",
         .titleKey = "dashboard_title",
         .navKey = "nav_dashboard",
         .icon = "dashboard",
         .section = Main,
         .factory = make<DashboardScreen>},
        {.path = "/elevages",
         .titleKey = "elevage_page_title",
         .navKey = "total_farms",
         .icon = "farm",
         .section = Main,
         .factory = make<FarmsScreen>},
        {.path = "/elevages/detail",
         .titleKey = "elevage_page_title",
         .icon = "farm",
         .factory = makeFarmDetail},
        {.path = "/animals",
         .titleKey = "animals_page_title",
         .navKey = "nav_animals",
         .icon = "cow",
         .section = Main,
         .factory = make<AnimalsScreen>},
        {.path = "/animals/detail",
         .titleKey = "animals_page_title",
         .icon = "cow",
         .factory = makeAnimalDetail},
        {.path = "/calendar",
         .titleKey = "calendar_title",
         .navKey = "nav_calendar",
         .icon = "calendar",
         .section = Main,
         .factory = make<CalendarScreen>},
        {.path = "/inseminations",
         .titleKey = "insem_page_title",
         .navKey = "nav_reproduction",
         .icon = "syringe",
         .section = Main,
         .factory = make<InseminationsScreen>},
        {.path = "/cycles",
         .titleKey = "cycles_page_title",
         .navKey = "nav_cycles",
         .icon = "cycle",
         .section = Main,
         .factory = make<CyclesScreen>},
        {.path = "/milk",
         .titleKey = "milk_page_title",
         .navKey = "nav_milk",
         .icon = "milk",
         .section = Main,
         .factory = make<MilkScreen>},
        {.path = "/sante",
         .titleKey = "health_page_title",
         .navKey = "nav_health",
         .icon = "heart",
         .section = Main,
         .factory = make<HealthScreen>},
        {.path = "/iot-monitor",
         .titleText = "Ruvana",
         .navText = "Ruvana",
         .icon = "radio",
         .section = Main,
         .factory = make<monitor::MonitorScreen>},
        {.path = "/heat-detection",
         .titleKey = "heat_title",
         .navKey = "heat_title",
         .icon = "flame",
         .section = Main,
         .factory = make<HeatDetectionScreen>},
        {.path = "/sync",
         .titleKey = "sync_title",
         .navKey = "nav_sync",
         .icon = "sync",
         .section = System,
         .factory = make<SyncScreen>},
        {.path = "/settings",
         .titleKey = "settings_title",
         .navKey = "nav_settings",
         .icon = "settings",
         .section = System,
         .factory = make<SettingsScreen>},
    };
    return entries;
}

const ScreenEntry *findScreen(const QString &path)
{
    // The search is linear and matches exactly and case-sensitively. Paths come from Route::parse,
    // already stripped of trailing slashes. "/Dashboard" is unknown and shows the not-found page.
    for (const ScreenEntry &e : screenRegistry())
        if (path == QLatin1String(e.path))
            return &e;
    return nullptr;
}

QWidget *createScreen(UiContext &ctx, const Route &route, const ScreenEntry &entry, QWidget *parent)
{
    // In this list only "/" has no factory, and the window never asks to create that one.
    if (entry.factory)
        return entry.factory(ctx, route, entry, parent);
    return new PlaceholderScreen(ctx, entry, parent);
}

} // namespace hestal::ui
