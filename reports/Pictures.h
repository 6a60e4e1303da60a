#pragma once
// The pictures of the report hub's buttons and the preview's tool buttons,
// drawn in code so the program carries no image files.

#include <QIcon>

namespace pictures {

enum class Hub { Members, Consumption, Recharge, Exchange, Stock, Goods, Overall, Commission };
QIcon hub(Hub which);

enum class Tool { FitHeight, FitWidth, ActualSize, First, Previous, Next, Last, PrinterSetup, Print, Close };
QIcon tool(Tool which);

// The small calendar of a date input.
QIcon calendar();

}  // namespace pictures
