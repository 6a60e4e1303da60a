/*
 * Folds the changed() signals of one commit into a single re-read: a wanted change sets a flag,
 * and settled() runs the re-read if it is set.
 */
#include "core/ChangeWatch.h"

#include <QList>
#include <QObject>

#include <memory>

namespace changes {

void watch(Changes &changes, QObject *owner, Wanted wanted, std::function<void()> reread)
{
    auto due = std::make_shared<bool>(false);
    QObject::connect(&changes, &Changes::changed, owner,
                     [due, wanted = std::move(wanted)](Changes::Kind kind, const QString &card) {
                         if (kind == Changes::Kind::Everything || wanted(kind, card))
                             *due = true;
                     });
    QObject::connect(&changes, &Changes::settled, owner, [due, reread = std::move(reread)] {
        // Cleared before the re-read, so a change that reread itself causes is marked anew and not
        // lost.
        if (std::exchange(*due, false))
            reread();
    });
}

Wanted kinds(std::initializer_list<Changes::Kind> list)
{
    return [set = QList<Changes::Kind>(list)](Changes::Kind kind, const QString &) { return set.contains(kind); };
}

}  // namespace changes
