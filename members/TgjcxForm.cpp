/*
 * Builds a search dialog with a tick box and inputs for each condition, and turns what is entered
 * into a roster query. The widgets sit in parallel arrays indexed by condition number, where a
 * null slot means the row has no such widget. Ticking a box enables its row. The query button runs
 * confirm(), which gathers the rows through inputs(), passes them to build() and closes the dialog
 * only when that succeeds. ask() wraps this in a modal run and returns the query confirm() stored.
 */
#include "members/TgjcxForm.h"

#include "core/AppContext.h"
#include "core/FormUtil.h"
#include "core/InputMethod.h"
#include "core/MessageBox.h"
#include "members/Members.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace membersearch;

TgjcxForm::TgjcxForm(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("TgjcxForm"));
    setWindowTitle(QStringLiteral("高级查询"));
    auto *lay = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    for (int i = 0; i < kConditions; ++i) {
        const auto c = Condition(i);
        auto *box = new QCheckBox(caption(c), this);
        // The number in the object names is the condition index. confirm() finds the widget to
        // focus by object name, so these names cannot change on their own.
        box->setObjectName(QStringLiteral("check%1").arg(i));
        m_checks[i] = box;
        auto *row = new QHBoxLayout;
        row->setSpacing(4);
        auto combo = [&](const QStringList &items) {
            auto *b = new QComboBox(this);
            b->addItems(items);
            b->setMinimumWidth(150);
            return b;
        };
        switch (c) {
        case Sex: m_inputs[i] = combo({QStringLiteral("男"), QStringLiteral("女")}); break;
        case State: m_inputs[i] = combo({QStringLiteral("可用"), QStringLiteral("不可用")}); break;
        // These two lists come from the database, so they stay empty here until reset() fills
        // them.
        case Level:
        case Method: m_inputs[i] = combo({}); break;
        case Points:
        case Cumulative:
        case Balance: {
            m_ops[i] = combo({QStringLiteral("="), QStringLiteral(">"), QStringLiteral("<")});
            m_ops[i]->setMinimumWidth(50);
            m_ops[i]->setObjectName(QStringLiteral("op%1").arg(i));
            row->addWidget(m_ops[i]);
            auto *e = new QLineEdit(this);
            if (c == Points)
                formutil::digitsOnly(e, 9);
            else
                formutil::moneyOnly(e);
            e->setMaximumWidth(110);
            m_inputs[i] = e;
            break;
        }
        case Joined:
        case Born: {
            for (QDateEdit **slot : {&m_from[i], &m_to[i]}) {
                *slot = formutil::dateEdit(this, QString(), 118);
            }
            m_from[i]->setObjectName(QStringLiteral("from%1").arg(i));
            m_to[i]->setObjectName(QStringLiteral("to%1").arg(i));
            row->addWidget(m_from[i]);
            row->addWidget(new QLabel(QStringLiteral("至"), this));
            row->addWidget(m_to[i]);
            break;
        }
        default: {
            auto *e = new QLineEdit(this);
            e->setMinimumWidth(150);
            inputmethod::markFreeText(e);
            m_inputs[i] = e;
        }
        }
        // Date rows have placed their two fields already and leave this slot null.
        if (m_inputs[i]) {
            m_inputs[i]->setObjectName(QStringLiteral("input%1").arg(i));
            row->addWidget(m_inputs[i]);
        }
        row->addStretch();
        // Nine conditions go in each block of two grid columns: condition 11 lands in row 2, with
        // its box in column 2 and its inputs in column 3.
        const int r = i % 9, col = (i / 9) * 2;
        grid->addWidget(box, r, col);
        grid->addLayout(row, r, col + 1);
        connect(box, &QCheckBox::toggled, this, [this, c](bool on) { enableRow(c, on); });
    }
    grid->setColumnMinimumWidth(2, 90);
    lay->addLayout(grid);
    auto *ok = formutil::pushButton(this, QStringLiteral("查询"), QStringLiteral("queryButton"), 80);
    auto *cancel = formutil::pushButton(this, QStringLiteral("取消"), QStringLiteral("cancelButton"), 80, false);
    lay->addLayout(formutil::buttonRow({ok, cancel}));
    connect(ok, &QPushButton::clicked, this, &TgjcxForm::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    formutil::enterMovesFocus(this);
    // Comes last because it reaches into widgets of every row, and it gives the level and method
    // lists their first entries.
    reset();
}

void TgjcxForm::enableRow(Condition c, bool on)
{
    // The arrays hold different pointer types, so the casts give the list one common type. Slots
    // the row does not use are null and skipped.
    for (QWidget *w : {static_cast<QWidget *>(m_inputs[c]), static_cast<QWidget *>(m_ops[c]),
                       static_cast<QWidget *>(m_from[c]), static_cast<QWidget *>(m_to[c])})
        if (w)
            w->setEnabled(on);
}

void TgjcxForm::reset(const QDate &today)
{
    QStringList levels, methods;
    ui::guarded(this, [&] {
        levels = members::levelNames(m_ctx.db);
        methods = members::methodNames(m_ctx.db);
    });
    for (auto [c, items] : {std::pair{Level, &levels}, {Method, &methods}}) {
        auto *b = static_cast<QComboBox *>(m_inputs[c]);
        b->clear();
        b->addItems(*items);
    }
    for (int i = 0; i < kConditions; ++i) {
        m_checks[i]->setChecked(false);
        // Called directly because toggled is emitted only on a change: a box that was already
        // clear, as at construction, would leave its row enabled.
        enableRow(Condition(i), false);
        if (auto *e = qobject_cast<QLineEdit *>(m_inputs[i]))
            e->setText(i == Points ? QStringLiteral("0") : (i == Cumulative || i == Balance) ? QStringLiteral("0") : QString());
        // An empty list has no item 0, so -1 stands for no selection.
        if (auto *b = qobject_cast<QComboBox *>(m_inputs[i]))
            b->setCurrentIndex(b->count() ? 0 : -1);
        if (m_ops[i])
            m_ops[i]->setCurrentIndex(0);
        for (QDateEdit *d : {m_from[i], m_to[i]})
            if (d)
                d->setDate(today);
    }
}

QueryInput TgjcxForm::inputs() const
{
    QueryInput in;
    for (int i = 0; i < kConditions; ++i) {
        in.ticked[i] = m_checks[i]->isChecked();
        if (auto *e = qobject_cast<QLineEdit *>(m_inputs[i]))
            in.text[i] = e->text();
        if (auto *b = qobject_cast<QComboBox *>(m_inputs[i]))
            in.text[i] = b->currentText();
        if (m_ops[i])
            in.op[i] = m_ops[i]->currentText();
        // The constructor creates both dates of a row together, so testing the first covers the
        // second.
        if (m_from[i]) {
            in.from[i] = m_from[i]->date();
            in.to[i] = m_to[i]->date();
        }
    }
    return in;
}

// On a refusal the notice is shown, the field it names gets the focus if it is found, and the
// dialog stays open with m_query untouched.
void TgjcxForm::confirm()
{
    const Built b = build(inputs());
    if (!b.outcome.ok) {
        ui::show(this, b.outcome.notice);
        if (QWidget *w = findChild<QWidget *>(b.outcome.focus))
            w->setFocus();
        return;
    }
    m_query = b.query;
    accept();
}

std::optional<roster::Query> TgjcxForm::ask()
{
    // Clears the query of an earlier run, so query() holds nothing after a cancelled one.
    m_query.reset();
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return m_query;
}
