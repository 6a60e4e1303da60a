/*
 * Lets the user pick one card from a list that narrows while he types. prepare and prepareTargets
 * set the title and the matching mode, then share load, which fetches the rows, resets the search
 * and highlights the first row. From then on typing filters the loaded rows without a new query.
 * The result lands in m_chosen, through take or, when a typed number is already exact, through
 * takeExact; load empties it first, so a cancelled pick gives no card.
 */
#include "members/IntroducerPicker.h"

#include "core/FormUtil.h"
#include "core/InputMethod.h"
#include "core/ListModel.h"
#include "core/MessageBox.h"
#include "members/CardOperations.h"
#include "members/MemberWidgets.h"
#include "members/Members.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

IntroducerPicker::IntroducerPicker(db::Database &db, QWidget *parent) : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("IntroducerPicker"));
    setWindowTitle(QStringLiteral("查找介绍人"));
    auto *lay = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("会员查询："), this));
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("searchEdit"));
    inputmethod::markFreeText(m_search);
    top->addWidget(m_search, 1);
    lay->addLayout(top);

    m_model = new RowsModel(this);
    m_model->setFormat(QStringLiteral("加入日期"), RowsModel::Format::Date);
    m_list = new QTableView(this);
    m_list->setObjectName(QStringLiteral("introducerList"));
    ui::setupList(m_list, m_model);
    m_list->horizontalHeader()->setStretchLastSection(true);
    lay->addWidget(m_list, 1);

    auto *ok = formutil::pushButton(this, QStringLiteral("确定"), QStringLiteral("okButton"), 0, false);
    ok->setDefault(true);  // Enter in the search takes the highlighted member
    auto *cancel = formutil::pushButton(this, QStringLiteral("取消"), QStringLiteral("cancelButton"), 0, false);
    auto *buttons = formutil::buttonRow({ok, cancel});
    lay->addLayout(buttons);
    resize(620, 400);

    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &typed) {
        const QString text = typed.trimmed();
        if (text.isEmpty()) {
            m_model->clearFilter();
            return;
        }
        // Text and mode are captured by value, so the filter kept by the model does not change
        // when the dialog's members do.
        const bool cardsOnly = m_cardsOnly;
        m_model->setFilter([text, cardsOnly](const RowsModel &m, int row) {
            const QString card = m.sourceValue(row, QStringLiteral("会员卡号")).toString();
            if (cardsOnly)
                return card.contains(text);
            return members::cardOrNameContains(card, m.sourceValue(row, QStringLiteral("会员姓名")).toString(), text);
        });
    });
    // The first member left after each narrowing is highlighted: Enter takes it.
    connect(m_search, &QLineEdit::textChanged, this, [this] {
        // Slots run in the order they were connected, so the list is already narrowed when this
        // one counts the rows.
        if (m_model->shownCount() > 0)
            m_list->selectRow(0);
    });
    connect(ok, &QPushButton::clicked, this, &IntroducerPicker::take);
    connect(m_list, &QTableView::doubleClicked, this, &IntroducerPicker::take);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool IntroducerPicker::prepare()
{
    setWindowTitle(QStringLiteral("查找介绍人"));
    m_cardsOnly = false;
    return load([this] { return members::introducers(m_db); }, {});
}

bool IntroducerPicker::prepareTargets(const QString &cardText)
{
    setWindowTitle(QStringLiteral("选择转入会员卡"));
    // Set before load, whose setText already runs the filter in this mode.
    m_cardsOnly = true;
    return load([this] { return cards::targetCards(m_db); }, cardText.trimmed());
}

bool IntroducerPicker::load(const std::function<db::Rows()> &rows, const QString &text)
{
    m_chosen.clear();
    m_search->clear();
    m_model->clearFilter();
    const bool ok = ui::guarded(this, [&] { m_model->setRows(rows()); });
    // Filled in after the rows, so that textChanged narrows the new ones. Empty text sends no
    // signal, as the field was just cleared, which is why the first row is selected again below.
    m_search->setText(text);
    m_list->horizontalHeader()->setStretchLastSection(true);
    formutil::fitColumns(m_list);
    if (m_model->shownCount() > 0)
        m_list->selectRow(0);
    m_search->setFocus();
    return ok;
}

bool IntroducerPicker::takeExact(const QString &typed)
{
    // This row counts all loaded members, so it is read with sourceValue; take has a row of the
    // narrowed list and reads it with text.
    const int row = formutil::exactRow(*m_model, QStringLiteral("会员卡号"), typed);
    if (row < 0)
        return false;
    m_chosen = m_model->sourceValue(row, QStringLiteral("会员卡号")).toString();
    return true;
}

void IntroducerPicker::take()
{
    // With nothing highlighted, as when the search matches no card, the dialog simply stays open.
    const int row = m_list->currentIndex().isValid() ? m_list->currentIndex().row() : -1;
    if (row < 0 || row >= m_model->shownCount())
        return;
    m_chosen = m_model->text(row, QStringLiteral("会员卡号"));
    accept();
}
