/*
 * Builds the card level dialog and the helpers it is laid out with. A LeaveFilter applies a text
 * rule to an input when the focus goes out of it, and layOut puts the grid above the two buttons.
 * prepareAdd or prepareModify must run before the dialog is shown: they set m_id, which decides
 * between insert and update, and fill the inputs. confirm hands the raw texts to
 * levels::saveLevel, closes the dialog on success and otherwise leaves it open.
 */
#include "members/LevelsForm.h"

#include "core/FormUtil.h"
#include "core/InputMethod.h"
#include "core/MessageBox.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace levels {

namespace {

class LeaveFilter : public QObject {
public:
    // The edit is the filter's parent, so Qt deletes the filter together with it and m_edit cannot
    // outlive its target.
    LeaveFilter(QLineEdit *e, QString (*rule)(const QString &)) : QObject(e), m_edit(e), m_rule(rule) {}
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::FocusOut) {
            const QString t = m_rule(m_edit->text());
            // Writing only a changed text keeps the cursor and undo history of an input that was
            // already right. With rateLeft, "1.5" becomes "1" while "0.8" is left alone.
            if (t != m_edit->text())
                m_edit->setText(t);
        }
        // The event must go on to the line edit, which needs the focus change to end its own
        // editing.
        return false;
    }
private:
    QLineEdit *m_edit;
    QString (*m_rule)(const QString &);
};

}  // namespace

void onLeave(QLineEdit *edit, QString (*rule)(const QString &))
{
    edit->installEventFilter(new LeaveFilter(edit, rule));
}

QLabel *fieldLabel(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

// Installs its own top-level layout, so the dialog must not have one yet. Only the cancel button
// is connected here; the returned one does nothing until the caller connects it.
QPushButton *layOut(QDialog *dialog, QGridLayout *grid, int minimumWidth)
{
    auto *ok = new QPushButton(QStringLiteral("确定"), dialog);
    ok->setObjectName(QStringLiteral("ok"));
    auto *cancel = new QPushButton(QStringLiteral("取消"), dialog);
    cancel->setObjectName(QStringLiteral("cancel"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto *v = new QVBoxLayout(dialog);
    v->setContentsMargins(20, 18, 20, 14);
    v->addLayout(grid);
    v->addSpacing(10);
    v->addLayout(buttons);
    dialog->setMinimumWidth(minimumWidth);
    formutil::enterMovesFocus(dialog);
    return ok;
}

}  // namespace levels

TczkdjForm::TczkdjForm(db::Database &db, QWidget *parent) : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("TczkdjForm"));
    setWindowTitle(QStringLiteral("储值卡等级设置"));

    auto edit = [this](const QString &name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(name);
        return e;
    };
    m_code = edit(levels::field::code);
    m_name = edit(levels::field::name);
    inputmethod::markFreeText(m_name);
    m_service = edit(levels::field::serviceRate);
    m_product = edit(levels::field::productRate);
    m_lower = edit(levels::field::lower);
    m_upper = edit(levels::field::upper);
    for (QLineEdit *e : {m_service, m_product}) {
        formutil::decimalsOnly(e);
        levels::onLeave(e, &levels::rateLeft);
    }
    for (QLineEdit *e : {m_lower, m_upper}) {
        // Nine characters cap a bound at 999999999, which still fits a 32-bit integer.
        formutil::digitsOnly(e, 9);
        e->setMaxLength(9);
        e->setAlignment(Qt::AlignRight);
        e->setFixedWidth(100);
        levels::onLeave(e, &levels::boundLeft);
    }
    m_service->setFixedWidth(100);
    m_product->setFixedWidth(100);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(10);
    grid->addWidget(levels::fieldLabel(QStringLiteral("会员卡编号："), this), 0, 0);
    grid->addWidget(m_code, 0, 1, 1, 3);
    grid->addWidget(levels::fieldLabel(QStringLiteral("会员卡级别："), this), 1, 0);
    grid->addWidget(m_name, 1, 1, 1, 3);
    grid->addWidget(levels::fieldLabel(QStringLiteral("服务类折扣："), this), 2, 0);
    grid->addWidget(m_service, 2, 1);
    auto *hint = new QLabel(QStringLiteral("0.8为八折"), this);
    hint->setStyleSheet(QStringLiteral("color: #c03030;"));
    grid->addWidget(hint, 2, 2, 1, 2);
    grid->addWidget(levels::fieldLabel(QStringLiteral("产品类折扣："), this), 3, 0);
    grid->addWidget(m_product, 3, 1);
    grid->addWidget(levels::fieldLabel(QStringLiteral("积分区间："), this), 4, 0);
    auto *range = new QHBoxLayout;
    range->addWidget(m_lower);
    range->addWidget(new QLabel(QStringLiteral("至"), this));
    range->addWidget(m_upper);
    range->addStretch();
    grid->addLayout(range, 4, 1, 1, 3);
    grid->setColumnStretch(3, 1);

    connect(levels::layOut(this, grid, 360), &QPushButton::clicked, this, &TczkdjForm::confirm);
}

void TczkdjForm::fill(const levels::LevelInput &in)
{
    m_code->setText(in.code);
    m_name->setText(in.name);
    m_service->setText(in.serviceRate);
    m_product->setText(in.productRate);
    m_lower->setText(in.lower);
    m_upper->setText(in.upper);
    m_code->setFocus();
}

void TczkdjForm::prepareAdd()
{
    m_id.reset();
    // The bounds stay empty until the focus leaves them, because setText does not trigger the
    // leave rules.
    fill({QString(), QString(), QStringLiteral("1.00"), QStringLiteral("1.00"), QString(), QString()});
}

void TczkdjForm::prepareModify(qint64 id)
{
    // Set before the read, which is not guarded here: the caller has to catch a failure and keep
    // the dialog closed.
    m_id = id;
    fill(levels::levelForEdit(m_db, id));
}

void TczkdjForm::confirm()
{
    // Filled by position in LevelInput's field order; all six are QString, so a swapped pair would
    // compile and save the wrong values.
    const levels::LevelInput in{m_code->text(), m_name->text(), m_service->text(),
                                m_product->text(), m_lower->text(), m_upper->text()};
    Outcome o;
    if (!ui::guarded(this, [&] { o = levels::saveLevel(m_db, in, m_id); }))
        return;
    if (!o.ok) {
        if (o.focus == levels::field::upper) {  // the check ran on the bounds with empty ones as 0
            // A lower bound "100" with an empty upper one now shows 100 and 0, so the message that
            // follows matches what is on screen.
            m_lower->setText(levels::boundLeft(m_lower->text()));
            m_upper->setText(levels::boundLeft(m_upper->text()));
        }
        ui::present(this, o);
        return;
    }
    accept();
}
