/*
 * Shows the card levels and the discount methods side by side, each list with its add, modify and
 * delete buttons. Modify and delete take the current row, read its key by column name from the
 * model and pass it to a dialog or to the rules in levels. No command here reloads a list
 * directly; a watch on the Settings changes does that through reload(). Both dialogs are made once
 * and prepared anew before each exec.
 */
#include "members/LevelsPage.h"

#include "core/AppContext.h"
#include "core/ChangeWatch.h"
#include "core/FormUtil.h"
#include "core/ListModel.h"
#include "core/MessageBox.h"
#include "members/DiscountForm.h"
#include "members/LevelRules.h"
#include "members/LevelsForm.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Reloads a list keeping the current position where it still exists.
void reloadKeeping(QTableView *view, RowsModel *model, const std::function<void()> &load)
{
    // Taken before load() replaces the rows. Without a current row this is -1, which the clamp
    // below turns into 0, the first row.
    const int row = view->currentIndex().row();
    load();
    formutil::fitColumns(view);
    // With the last of five rows deleted, row 4 is clamped to 3, the new last one. An empty list
    // is skipped, since its upper limit would be -1, below the lower limit, which qBound does not
    // allow.
    if (model->shownCount() > 0)
        view->selectRow(qBound(0, row, model->shownCount() - 1));
}

// Fills buttons[0] to buttons[2] in the order add, modify, delete, so the array must hold three
// pointers; the constructor connects them by these positions. The prefix keeps the object names of
// the two groups apart, such as levelAdd and discountAdd.
QGroupBox *listGroup(const QString &title, QTableView *view, const QString &prefix, QPushButton **buttons,
                     QWidget *parent)
{
    auto *g = new QGroupBox(title, parent);
    auto *v = new QVBoxLayout(g);
    v->addWidget(view, 1);
    auto *h = new QHBoxLayout;
    h->addStretch();
    const QStringList captions{QStringLiteral("添加"), QStringLiteral("修改"), QStringLiteral("删除")};
    const QStringList names{QStringLiteral("Add"), QStringLiteral("Modify"), QStringLiteral("Delete")};
    for (int i = 0; i < 3; ++i) {
        buttons[i] = new QPushButton(captions[i], g);
        buttons[i]->setObjectName(prefix + names[i]);
        buttons[i]->setMinimumWidth(80);
        h->addWidget(buttons[i]);
    }
    v->addLayout(h);
    return g;
}

}  // namespace

LevelsPage::LevelsPage(AppContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("LevelsPage"));

    m_levels = new RowsModel(this);
    // Hidden from view only: modifyLevel and deleteLevel still read 编号 from the model.
    m_levels->setHidden({QStringLiteral("编号")});
    m_discounts = new RowsModel(this);
    m_levelView = new QTableView(this);
    m_levelView->setObjectName(QStringLiteral("levelList"));
    m_discountView = new QTableView(this);
    m_discountView->setObjectName(QStringLiteral("discountList"));
    ui::setupList(m_levelView, m_levels);
    ui::setupList(m_discountView, m_discounts);
    m_levelView->horizontalHeader()->setStretchLastSection(true);
    m_discountView->horizontalHeader()->setStretchLastSection(true);

    QPushButton *lb[3];
    // This name hides the namespace db inside the constructor; m_ctx.db is a member access and is
    // not affected.
    QPushButton *db[3];
    auto *levelsBox = listGroup(QStringLiteral("会员等级设置"), m_levelView, QStringLiteral("level"), lb, this);
    auto *discountsBox = listGroup(QStringLiteral("优惠方式设置"), m_discountView, QStringLiteral("discount"), db, this);
    connect(lb[0], &QPushButton::clicked, this, &LevelsPage::addLevel);
    connect(lb[1], &QPushButton::clicked, this, &LevelsPage::modifyLevel);
    connect(lb[2], &QPushButton::clicked, this, &LevelsPage::deleteLevel);
    connect(db[0], &QPushButton::clicked, this, &LevelsPage::addDiscount);
    connect(db[1], &QPushButton::clicked, this, &LevelsPage::modifyDiscount);
    connect(db[2], &QPushButton::clicked, this, &LevelsPage::deleteDiscount);
    connect(m_levelView, &QTableView::doubleClicked, this, &LevelsPage::modifyLevel);
    connect(m_discountView, &QTableView::doubleClicked, this, &LevelsPage::modifyDiscount);

    auto *h = new QHBoxLayout(this);
    h->addWidget(levelsBox, 1);
    h->addWidget(discountsBox, 1);

    m_levelForm = new TczkdjForm(m_ctx.db, this);
    m_discountForm = new TyhfsForm(m_ctx.db, this);

    // Both lists follow the settings commands (and a replaced data file).
    changes::watch(ctx.db.changes(), this, changes::kinds({Changes::Kind::Settings}), [this] { reload(); });
    // Without an open database the lists stay empty until reload() is called.
    if (m_ctx.db.isOpen())
        reload();
}

void LevelsPage::reloadLevels()
{
    ui::guarded(this, [&] {
        reloadKeeping(m_levelView, m_levels, [&] {
            // table order
            m_levels->load(m_ctx.db, QStringLiteral("select * from [储值卡等级] order by [编号]"));
        });
    });
}

void LevelsPage::reloadDiscounts()
{
    ui::guarded(this, [&] {
        reloadKeeping(m_discountView, m_discounts, [&] {
            // modifyDiscount and deleteDiscount read 编号 and 优惠名称 back by name, so both must stay
            // in the select.
            m_discounts->load(m_ctx.db,
                              QStringLiteral("select [编号],[优惠名称],[优惠种类],[优惠说明] from [优惠方式]"));
        });
    });
}

void LevelsPage::reload()
{
    // Each list has its own guard, so a failure in the first still lets the second load.
    reloadLevels();
    reloadDiscounts();
}

void LevelsPage::addLevel()
{
    m_levelForm->prepareAdd();
    m_levelForm->exec();
}

void LevelsPage::modifyLevel()
{
    const int r = formutil::currentRow(m_levelView);
    if (r < 0)
        return;
    // The walk-in level is turned away here, before its row is read and the form opened.
    if (!ui::present(this, levels::canModifyLevel(m_levels->text(r, QStringLiteral("会员卡等级")))))
        return;
    const qint64 id = m_levels->value(r, QStringLiteral("编号")).toLongLong();
    // prepareModify has already switched the form to this id when its read fails, so the dialog
    // must not open then.
    if (!ui::guarded(this, [&] { m_levelForm->prepareModify(id); }))
        return;
    m_levelForm->exec();
}

void LevelsPage::deleteLevel()
{
    const int r = formutil::currentRow(m_levelView);
    if (r < 0)
        return;
    ui::DialogAsker asker(this);
    // The key and the name are fetched before deleteLevel asks its question, so a reload while the
    // question is open cannot shift them to another row. The asker is captured by reference and
    // lives only as long as this call.
    formutil::runCommand(this, [&] {
        return levels::deleteLevel(m_ctx.db, m_levels->value(r, QStringLiteral("编号")).toLongLong(),
                                   m_levels->text(r, QStringLiteral("会员卡等级")), asker);
    });
}

void LevelsPage::addDiscount()
{
    m_discountForm->prepareAdd();
    m_discountForm->exec();
}

void LevelsPage::modifyDiscount()
{
    const int r = formutil::currentRow(m_discountView);
    if (r < 0)
        return;
    if (!ui::present(this, levels::canModifyDiscount(m_discounts->text(r, QStringLiteral("优惠名称")))))
        return;
    if (!m_discountForm->prepareModify(m_discounts->text(r, QStringLiteral("编号"))))
        return;
    m_discountForm->exec();
}

void LevelsPage::deleteDiscount()
{
    const int r = formutil::currentRow(m_discountView);
    if (r < 0)
        return;
    ui::DialogAsker asker(this);
    // The key goes as text here because the discount functions take a QString, while the levels
    // use a qint64.
    formutil::runCommand(this, [&] {
        return levels::deleteDiscount(m_ctx.db, m_discounts->text(r, QStringLiteral("编号")),
                                      m_discounts->text(r, QStringLiteral("优惠名称")), asker);
    });
}
