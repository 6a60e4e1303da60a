/*
 * Builds a printable A4 document from the rows a list model currently shows, in the columns a
 * report shape asks for. The columns are resolved first, because the row cells and the summary
 * both rely on their positions. Cells are copied as display text, while the sums are worked out
 * separately by the stats helpers. A caller can stop a long run through the progress callback.
 */
#include "reports/ListReport.h"

#include "reports/Statistics.h"

namespace report {

namespace {
// A plain column is judged by its first value that is not null, so a column of nulls or an empty
// list counts as text and is aligned left.
bool isNumeric(const RowsModel &model, int column)
{
    if (column < 0)
        return false;
    const RowsModel::Format f = model.format(column);
    if (f == RowsModel::Format::Money)
        return true;
    if (f != RowsModel::Format::Plain)
        return false;
    const ListRows &rows = model.rows();
    for (int r = 0; r < rows.count(); ++r) {
        const ListRows::Type t = rows.type(r, column);
        if (t == ListRows::Type::Null)
            continue;
        return t == ListRows::Type::Real || t == ListRows::Type::Integer;
    }
    return false;
}
}  // namespace

Document listDocument(const RowsModel &model, const ListReport &shape,
                      const std::function<bool(qint64, qint64)> &progress, bool *cancelled)
{
    if (cancelled)
        *cancelled = false;
    // Eight columns stay portrait and nine turn landscape, unless the shape sets the orientation
    // itself.
    const bool landscape = shape.landscape.value_or(shape.columns.size() > 8);
    Document d = a4List(shape.title, landscape);
    d.title << Line::centred(shape.title, 16, true) << Line::space(2);
    if (!shape.headingLeft.isEmpty() || !shape.headingRight.isEmpty())
        d.title << Line::leftRight(shape.headingLeft, shape.headingRight);
    d.title << Line::space(1);

    QList<int> cols;
    for (const ListColumn &c : shape.columns) {
        const int index = model.columnIndex(c.field);
        cols << index;
        const bool numeric = isNumeric(model, index);
        d.columns << Column{c.title.isEmpty() ? c.field : c.title, 0,
                            numeric ? Qt::AlignRight : Qt::AlignLeft};
    }
    for (int shown = 0; shown < model.shownCount(); ++shown) {
        // With 1200 rows the callback runs at 0, 500 and 1000; a list without rows makes no call.
        if (progress && shown % 500 == 0 && !progress(shown, model.shownCount())) {
            if (cancelled)
                *cancelled = true;
            return {};
        }
        const int src = model.sourceRow(shown);
        QStringList row;
        // A field the model lacks still adds a blank cell, so the cells after it stay under their
        // own titles.
        for (int c : cols)
            row << (c >= 0 ? model.displayText(src, c) : QString());
        d.rows << row;
    }

    // Summary: the count in the first column, each sum under its column; a
    // sum whose column is not printed gets a line of its own.
    const int n = model.shownCount();
    QStringList cells(d.columns.size());
    QList<Line> extra;
    const QString count = shape.countLabel + QString::number(n);
    for (const ListSum &s : shape.sums) {
        const int c = model.columnIndex(s.field);
        QString value;
        // Without rows the value stays empty and just the label is printed.
        if (n > 0)
            value = c >= 0 && model.format(c) == RowsModel::Format::Money
                        ? stats::sumMoney(model, s.field).twoDecimals()
                        : stats::sumQuantity(model, s.field).shortest();
        qsizetype at = -1;
        for (qsizetype i = 0; i < shape.columns.size(); ++i)
            if (shape.columns[i].field == s.field)
                at = i;
        // Column 0 is kept for the count, so a sum on it moves to a separate line, as does a
        // second sum for a column already filled.
        if (at > 0 && cells[at].isEmpty())
            cells[at] = s.label + value;
        else
            extra << Line::left((s.label.isEmpty() ? s.field + QStringLiteral("合计：") : s.label) + value);
    }
    if (cells.isEmpty()) {
        d.summary << Line::left(count, 0, true);
    } else {
        cells[0] = count;
        d.summary << Line::row(cells, true);
    }
    d.summary << extra;
    return d;
}

}  // namespace report
