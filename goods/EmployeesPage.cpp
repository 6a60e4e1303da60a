/*
 * Shows the employee list and starts adding, modifying and removing. The commands never update the
 * model themselves: employees::save and employees::remove announce an Employees change, the watch
 * set up in the constructor calls reload, and reload reads the whole list again. The one dialog is
 * created with the page and prepared anew for each use.
 */
#include "goods/EmployeesPage.h"

#include "core/AppContext.h"
#include "core/ChangeWatch.h"
#include "core/FormUtil.h"
#include "core/ListModel.h"
#include "core/MessageBox.h"
#include "goods/EmployeeForms.h"
#include "goods/Employees.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

EmployeesPage::EmployeesPage(AppContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("EmployeesPage"));
    m_model = new RowsModel(this);
    // Hidden from the user but still in the model, where modify and remove read it to identify the
    // row.
    m_model->setHidden({QStringLiteral("编号")});
    m_model->setTitle(QStringLiteral("职务"), QStringLiteral("所任职务"));

    auto *box = new QGroupBox(QStringLiteral("员工信息列表"), this);
    m_view = new QTableView(box);
    m_view->setObjectName(QStringLiteral("employeeList"));
    ui::setupList(m_view, m_model);
    m_view->horizontalHeader()->setStretchLastSection(true);
    auto *add = new QPushButton(QStringLiteral("添加"), box);
    add->setObjectName(QStringLiteral("addButton"));
    auto *modify = new QPushButton(QStringLiteral("修改"), box);
    modify->setObjectName(QStringLiteral("modifyButton"));
    auto *remove = new QPushButton(QStringLiteral("删除"), box);
    remove->setObjectName(QStringLiteral("deleteButton"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(add);
    buttons->addWidget(modify);
    buttons->addWidget(remove);
    auto *boxLay = new QVBoxLayout(box);
    boxLay->addWidget(m_view);
    boxLay->addLayout(buttons);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(6, 6, 6, 6);
    lay->addWidget(box);

    m_form = new TygszForm(ctx, this);
    connect(add, &QPushButton::clicked, this, &EmployeesPage::add);
    connect(modify, &QPushButton::clicked, this, &EmployeesPage::modify);
    connect(remove, &QPushButton::clicked, this, &EmployeesPage::remove);
    connect(m_view, &QTableView::doubleClicked, this, &EmployeesPage::modify);
    // Must come after the model and the view exist, as reload uses both; the direct call below
    // does the first fill.
    changes::watch(ctx.db.changes(), this, changes::kinds({Changes::Kind::Employees}), [this] { reload(); });
    reload();
}

void EmployeesPage::reload()
{
    // Taken before setRows replaces the rows, so that the selection can be put back afterwards.
    const int row = m_view->currentIndex().row();
    ui::guarded(this, [&] { m_model->setRows(employees::rows(m_ctx.db)); });
    formutil::fitColumns(m_view);
    // Keeps the selection near its old place. With row 4 of five removed, four rows remain and
    // qMin(4, 3) selects row 3, the new last one. A row of -1 means nothing was current.
    if (row >= 0 && m_model->shownCount() > 0)
        m_view->selectRow(qMin(row, m_model->shownCount() - 1));
}

void EmployeesPage::add()
{
    m_form->prepareAdd();
    m_form->exec();  // the list re-reads on the commit
}

void EmployeesPage::modify()
{
    const int r = formutil::currentRow(m_view);
    if (r < 0)
        return;
    // Columns are addressed by their database names, so 职务 is used here although its heading reads
    // 所任职务.
    auto t = [&](const char *c) { return m_model->text(r, QString::fromUtf8(c)); };
    m_form->prepareModify(m_model->value(r, QStringLiteral("编号")).toLongLong(), t("员工姓名"), t("职务"),
                          t("联系电话"), t("联系地址"), t("备注"));
    m_form->exec();
}

void EmployeesPage::remove()
{
    const int r = formutil::currentRow(m_view);
    if (r < 0)
        return;
    // Asks the question that employees::remove puts before it deletes.
    ui::DialogAsker asker(this);
    formutil::runCommand(this, [&] {
        return employees::remove(m_ctx.db, m_model->value(r, QStringLiteral("编号")).toLongLong(), asker);
    });
}
