// hestal-cli tr: look a key up in the interface dictionary, or dump one language's table.
#include "app/cli/Cli.h"

#include "core/i18n/Dictionary.h"
#include "core/state/AppState.h"
#include "core/state/KeyValueFile.h"
#include "core/state/SecretStore.h"

#include <QFileInfo>
#include <cstdio>

namespace hestal::cli {
namespace {

// --lang wins; otherwise the language the interface would use, as stored in this data folder.
QString chosenLanguage(const Context &ctx)
{
    if (const auto lang = ctx.args.option(QStringLiteral("--lang")))
        return *lang;
    if (ctx.paths.dataDir.isEmpty() || !QFileInfo::exists(ctx.paths.localStorage()))
        return QString::fromLatin1(Dictionary::kFrench);
    LocalStorage storage(ctx.paths.localStorage());
    NullSecretStore noSecrets;
    const AppState state(storage, noSecrets, QString());
    return Dictionary::effectiveLanguage(state.language());
}

int translate(Context &ctx)
{
    const Dictionary &dictionary = Dictionary::builtIn();
    const QString language = chosenLanguage(ctx);
    if (ctx.args.flag(QStringLiteral("--dump"))) {
        // printJson would sort the members; the table writes itself in key order.
        const QByteArray text = dictionary.table(language).toJson();
        std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
        std::fflush(stdout);
        return 0;
    }
    const QStringList keys = ctx.args.positional({QStringLiteral("--lang")});
    if (keys.size() != 1)
        throw Failure{
            QStringLiteral("usage: hestal-cli tr KEY [--lang fr|en|ar] | tr --dump [--lang fr|en|ar]"), 64};
    printJson(dictionary.lookup(keys.first(), language));
    return 0;
}

const Registrar trCommand{{"tr", "tr KEY [--lang L] | tr --dump [--lang L]", translate}};

} // namespace
} // namespace hestal::cli
