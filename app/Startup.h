#pragma once
// Opening the data file at start-up.

#include <QString>
#include <optional>

struct AppContext;

namespace startup {

// Opens path with the configured key (the built-in one when no setting gives
// one, or the pending key of a key change cut short) and checks that it is
// this system's data file. The text of the one
// error box when it is not; the connection is then closed.
std::optional<QString> openDataFile(AppContext &ctx, const QString &path);

}  // namespace startup
