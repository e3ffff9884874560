#include "ui/shell/UiContext.h"

#include "core/db/RecordStore.h"
#include "core/state/AppState.h"
#include "core/util/Error.h"
#include "ui/shell/Backend.h"

namespace hestal::ui {

void refreshPendingCount(UiContext &ctx)
{
    if (ctx.backend) {
        ctx.backend->refreshSyncCount();
        return;
    }
    try {
        ctx.state.setPendingSyncCount(ctx.store.sync.count());
    } catch (const Error &) {
        // An unreadable change log shows no new count; the screens still work.
    }
}

} // namespace hestal::ui
