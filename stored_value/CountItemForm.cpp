/*
 * Runs the dialog in which one service item, its counts and its fee are entered and put into the
 * scratch table. A prepare method first sets the fields for its mode, then the user finds a
 * service through the search panel or types its number, and confirm hands the texts to
 * countitems::addItem. A service taken from the search makes the number field read-only, which
 * keeps number and name together until the next prepare call. After an accepted dialog the caller
 * reads the fee from addedFee().
 */
#include "stored_value/CountItemForm.h"

#include "core/FormUtil.h"
#include "core/ListModel.h"
#include "core/MessageBox.h"
#include "members/MemberWidgets.h"
#include "stored_value/CountItem.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QVBoxLayout>

TjcxfForm::TjcxfForm(db::Database &db, QWidget *parent) : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("TjcxfForm"));
    setWindowTitle(QStringLiteral("计次续费"));
    auto *lay = new QVBoxLayout(this);

    auto *service = new QGroupBox(QStringLiteral("服务项目"), this);
    auto *sg = new QGridLayout(service);
    sg->addWidget(new QLabel(QStringLiteral("服务编号："), service), 0, 0);
    m_number = new QLineEdit(service);
    // The input's object name is the same constant that addItem puts into its refusals, so a
    // refusal can be matched to its input. The counts and fee inputs do likewise.
    m_number->setObjectName(countitems::field::number);
    sg->addWidget(m_number, 0, 1, 1, 2);
    m_name = new QLabel(service);
    m_name->setObjectName(QStringLiteral("serviceName"));
    m_name->setFrameShape(QFrame::StyledPanel);
    m_name->setMinimumWidth(120);
    m_name->setStyleSheet(QStringLiteral("color: #1a4f9c; padding: 2px;"));
    sg->addWidget(m_name, 1, 1);
    m_searchButton = new QPushButton(QStringLiteral("查询服务项目"), service);
    m_searchButton->setObjectName(QStringLiteral("searchButton"));
    // In a QDialog, push buttons are auto-default unless told otherwise, and Enter in a line edit
    // would then press one. Enter has its own meaning here, so this is turned off.
    m_searchButton->setAutoDefault(false);
    sg->addWidget(m_searchButton, 1, 2);
    sg->setColumnStretch(1, 1);
    lay->addWidget(service);

    auto *paid = new QGroupBox(QStringLiteral("会员充值情况"), this);
    auto *pg = new QGridLayout(paid);
    pg->addWidget(new QLabel(QStringLiteral("可用次数："), paid), 0, 0);
    m_counts = new QLineEdit(paid);
    m_counts->setObjectName(countitems::field::counts);
    // Up to nine digits and no sign, so the largest entry is 999999999. Empty text is accepted too
    // and is turned into 0 later.
    m_counts->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), m_counts));
    pg->addWidget(m_counts, 0, 1);
    pg->addWidget(new QLabel(QStringLiteral("此次交费："), paid), 1, 0);
    m_fee = new QLineEdit(paid);
    m_fee->setObjectName(countitems::field::fee);
    // Up to nine digits with at most two decimals: 12, 12.5 and .50 can be typed, 12.345 cannot.
    m_fee->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}(\\.[0-9]{0,2})?")), m_fee));
    pg->addWidget(m_fee, 1, 1);
    auto *note = new QLabel(QStringLiteral("此次交费金额是本计次项目的可用次数的服务金额。\n与会员储值卡内金额无关。"), paid);
    note->setStyleSheet(QStringLiteral("color: #b00020;"));
    pg->addWidget(note, 2, 0, 1, 2);
    pg->setColumnStretch(1, 1);
    lay->addWidget(paid);

    auto *ok = formutil::pushButton(this, QStringLiteral("确定"), QStringLiteral("confirmButton"), 0, false);
    auto *cancel = formutil::pushButton(this, QStringLiteral("取消"), QStringLiteral("cancelButton"), 0, false);
    auto *buttons = formutil::buttonRow({ok, cancel});
    lay->addLayout(buttons);

    // The search list, shown below the dialog's fields.
    auto *panel = new QGroupBox(QStringLiteral("查询服务项目"), this);
    m_panel = panel;
    m_panel->setObjectName(QStringLiteral("searchPanel"));
    auto *pl = new QVBoxLayout(m_panel);
    m_model = new RowsModel(this);
    m_model->setFormat(QStringLiteral("售价"), RowsModel::Format::Money);
    m_list = new QTableView(m_panel);
    m_list->setObjectName(QStringLiteral("serviceList"));
    ui::setupList(m_list, m_model);
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->setMinimumHeight(180);
    pl->addWidget(m_list);
    auto *pb = new QHBoxLayout;
    auto *take = new QPushButton(QStringLiteral("确定"), m_panel);
    take->setObjectName(QStringLiteral("takeButton"));
    take->setAutoDefault(false);
    auto *close = new QPushButton(QStringLiteral("取消"), m_panel);
    close->setObjectName(QStringLiteral("hideButton"));
    close->setAutoDefault(false);
    pb->addStretch();
    pb->addWidget(take);
    pb->addWidget(close);
    pl->addLayout(pb);
    lay->addWidget(m_panel);
    m_panel->hide();

    formutil::enterMovesFocus(this);
    // With the width fixed, the adjustSize calls around the search panel change just the height.
    setFixedWidth(400);

    connect(m_searchButton, &QPushButton::clicked, this, &TjcxfForm::openSearch);
    // Enter in the number field searches while the number is open to editing. Once a service is
    // fixed it goes on to the counts.
    formutil::enterRuns(m_number, [this] {
        if (!m_number->isReadOnly())
            openSearch();
        else
            m_counts->setFocus();
    });
    connect(take, &QPushButton::clicked, this, &TjcxfForm::takeService);
    connect(m_list, &QTableView::doubleClicked, this, &TjcxfForm::takeService);
    connect(close, &QPushButton::clicked, this, &TjcxfForm::hideSearch);
    connect(ok, &QPushButton::clicked, this, &TjcxfForm::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The validator accepts empty text, so editingFinished is also emitted for a field left empty,
    // and the 0 is put back here.
    connect(m_counts, &QLineEdit::editingFinished, this, [this] {
        if (m_counts->text().trimmed().isEmpty())
            m_counts->setText(QStringLiteral("0"));
    });
}

void TjcxfForm::prepareAddMember()
{
    // Cleared first, so that a dialog then cancelled does not report the fee of an earlier
    // confirm.
    m_addedFee = {};
    m_number->clear();
    // Undoes the lock that prepareTopUp or a taken service left on the field.
    m_number->setReadOnly(false);
    m_name->clear();
    m_searchButton->setVisible(true);
    m_counts->setText(QStringLiteral("0"));
    m_fee->setText(QStringLiteral("0.00"));
    hideSearch();
    m_number->setFocus();
}

void TjcxfForm::prepareTopUp(const QString &number, const QString &name)
{
    m_addedFee = {};
    m_number->setText(number);
    // The read-only number also keeps Enter from opening the search, whose button is hidden below.
    m_number->setReadOnly(true);
    m_name->setText(name);
    m_searchButton->setVisible(false);
    m_counts->setText(QStringLiteral("0"));
    m_fee->setText(QStringLiteral("0.00"));
    hideSearch();
    m_counts->setFocus();
    // The 0 is selected so that the first digit typed replaces it.
    m_counts->selectAll();
}

void TjcxfForm::openSearch()
{
    const QString text = m_number->text().trimmed();
    // The goods are read afresh for each search. If the load fails, the fields and the panel stay
    // as they were.
    if (!ui::guarded(this, [&] { m_model->setRows(countitems::serviceItems(m_db)); }))
        return;
    // A service number typed exactly is taken without the list.
    if (const int exact = formutil::exactRow(*m_model, QStringLiteral("服务编号"), text); exact >= 0) {
        // exactRow gives an index into the model's own rows, hence sourceValue. takeService has an
        // index into the filtered list and uses text() instead.
        m_number->setText(m_model->sourceValue(exact, QStringLiteral("服务编号")).toString());
        m_name->setText(m_model->sourceValue(exact, QStringLiteral("服务名称")).toString());
        m_number->setReadOnly(true);
        hideSearch();
        m_counts->setFocus();
        m_counts->selectAll();
        return;
    }
    // The text is captured by value because the model keeps the filter after this method has
    // returned. Example: 01 keeps the number 1013 as well as 0100.
    m_model->setFilter([text](const RowsModel &m, int row) {
        return countitems::serviceMatches(m.sourceValue(row, QStringLiteral("服务编号")).toString(),
                                          m.sourceValue(row, QStringLiteral("服务名称")).toString(), text);
    });
    m_list->horizontalHeader()->setStretchLastSection(true);
    formutil::fitColumns(m_list);
    if (m_model->shownCount() > 0)
        m_list->selectRow(0);
    m_panel->show();
    adjustSize();
    m_list->setFocus();
}

void TjcxfForm::takeService()
{
    const QModelIndex i = m_list->currentIndex();
    // Without a current row among those shown, for example when the filter matched nothing, the
    // panel just stays open.
    if (!i.isValid() || i.row() >= m_model->shownCount())
        return;
    m_number->setText(m_model->text(i.row(), QStringLiteral("服务编号")));
    m_name->setText(m_model->text(i.row(), QStringLiteral("服务名称")));
    m_number->setReadOnly(true);
    hideSearch();
    m_counts->setFocus();
    m_counts->selectAll();
}

void TjcxfForm::hideSearch()
{
    // isHidden() tells whether the panel itself was hidden. isVisible() would be false whenever
    // the dialog is closed, and a panel left open would then survive into the next prepare call.
    if (!m_panel->isHidden()) {
        m_panel->hide();
        adjustSize();
    }
}

void TjcxfForm::confirm()
{
    // confirm is public and can run before the counts field has lost focus, so the empty case is
    // handled here as well.
    if (m_counts->text().trimmed().isEmpty())
        m_counts->setText(QStringLiteral("0"));
    // The name label is empty if the number was typed and never searched; addItem then takes the
    // name from the goods.
    const countitems::ItemInput in{m_number->text(), m_name->text(), m_counts->text(), m_fee->text()};
    Outcome o;
    num::Money fee;
    if (!ui::guarded(this, [&] { o = countitems::addItem(m_db, in, &fee); }))
        return;
    // A refused item leaves the dialog open with the typed values, so they can be corrected.
    if (!ui::present(this, o))
        return;
    // Set before accept(), so the fee is in place when the caller goes on.
    m_addedFee = fee;
    accept();
}
