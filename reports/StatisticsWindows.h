#pragma once
// The statistics windows behind the report hub: created once, each opened by
// its button after the hub's permission check.

struct AppContext;
class TtjbbForm;

namespace statistics {

// Creates the windows (children of the hub) and registers their openers.
void install(AppContext &ctx, TtjbbForm *hub);

}  // namespace statistics
