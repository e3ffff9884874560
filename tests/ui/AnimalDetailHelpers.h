#pragma once
// What the animal detail suites share: animals written through the record store and the detail
// page opened on one of them in a real window.
#include "UiFixture.h"
#include "ui/animals/AnimalDetailScreen.h"

#include <QLabel>

namespace hestal::test {

// A list of UTF-8 texts.
inline QStringList texts(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *item : items)
        out << QString::fromUtf8(item);
    return out;
}

// An animal of the record store; without a farm given, of the herd's one farm.
inline QString addAnimal(UiFixture &f, QJsonObject fields)
{
    if (!fields.contains(QStringLiteral("elevage_id"))) {
        QString farm = f.database.db().scalar(QStringLiteral("SELECT id FROM elevages LIMIT 1")).toString();
        if (farm.isEmpty())
            farm = f.store.elevages.create({{QStringLiteral("name"), QStringLiteral("Ferme Benali")}})
                       .value(QStringLiteral("id"))
                       .toString();
        fields.insert(QStringLiteral("elevage_id"), farm);
    }
    return f.store.animals.create(fields).value(QStringLiteral("id")).toString();
}

// The detail page as the window shows it, once its read has come back (loaded, failed or gone).
struct DetailPage {
    std::unique_ptr<ui::MainWindow> window;
    ui::AnimalDetailScreen *screen = nullptr;
};

inline DetailPage openDetail(UiFixture &f, const QString &id)
{
    DetailPage page;
    page.window = f.window(QStringLiteral("/animals/detail?id=") + id);
    page.screen = page.window->findChild<ui::AnimalDetailScreen *>(QStringLiteral("animalDetailScreen"));
    if (page.screen) {
        QPointer<ui::AnimalDetailScreen> screen(page.screen);
        (void)QTest::qWaitFor([screen] { return !screen || !screen->isLoading(); });
    }
    return page;
}

inline QString labelText(const QObject *root, const QString &name)
{
    const auto *label = root ? root->findChild<QLabel *>(name) : nullptr;
    return label ? label->text() : QStringLiteral("<missing %1>").arg(name);
}

// A write to the animals table that fails the way a full or locked disk does.
inline void failAnimalWrites(UiFixture &f)
{
    f.database.db().execute(QStringLiteral("CREATE TRIGGER refuse_animal_writes BEFORE UPDATE ON animals "
                                           "BEGIN SELECT RAISE(ABORT, 'disque plein'); END"));
}

} // namespace hestal::test
