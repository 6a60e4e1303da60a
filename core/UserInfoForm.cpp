/*
 * Lets the user edit the company's details, kept in a single database row. The company functions
 * do the loading, checking and storing, and the dialog only moves text between them and its
 * inputs. prepare() fills the inputs and should run before the dialog is shown; confirm() saves,
 * announces the new name through saved() and closes.
 */
#include "core/UserInfoForm.h"

#include "core/AppContext.h"
#include "core/FormUtil.h"
#include "core/InputMethod.h"
#include "core/MessageBox.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace company {

Info load(const db::Database &db)
{
    // No order or condition is needed, as only row 0 is used. An empty table gives an Info with
    // empty fields.
    const db::Rows r = db.query(QStringLiteral("select * from [用户信息]"));
    if (r.isEmpty())
        return {};
    // Filled by position: the order must follow the fields of Info, or values land in the wrong
    // inputs without a compile error.
    return {r.text(0, QStringLiteral("用户名称")), r.text(0, QStringLiteral("联系电话")),
            r.text(0, QStringLiteral("电子邮箱")), r.text(0, QStringLiteral("公司网址")),
            r.text(0, QStringLiteral("联系地址"))};
}

Outcome save(db::Database &db, const Info &typed)
{
    // Trimming comes before the check, so a name of only spaces is refused as empty.
    const Info v{typed.name.trimmed(), typed.phone.trimmed(), typed.email.trimmed(), typed.web.trimmed(),
                 typed.address.trimmed()};
    // Refused before the transaction opens, so nothing has been touched. "companyName" is the
    // object name the dialog gives its name input; change both together.
    if (v.name.isEmpty())
        return Outcome::refuse(QStringLiteral("公司名称不能为空！"), Icon::Warning, QStringLiteral("companyName"));
    db::Transaction t(db);
    // The table holds one row: no condition.
    db.exec(QStringLiteral("update [用户信息] set [用户名称]=:yhmc,[联系电话]=:lxdh,[电子邮箱]=:dzyx,"
                           "[公司网址]=:gswz,[联系地址]=:lxdz"),
            {{QStringLiteral("yhmc"), v.name},
             {QStringLiteral("lxdh"), v.phone},
             {QStringLiteral("dzyx"), v.email},
             {QStringLiteral("gswz"), v.web},
             {QStringLiteral("lxdz"), v.address}});
    db.changed(Changes::Kind::Settings);
    // Reached only when the update threw nothing.
    t.commit();
    return Outcome::done();
}

}  // namespace company

TuserinfoForm::TuserinfoForm(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("TuserinfoForm"));
    setWindowTitle(QStringLiteral("公司信息设置"));
    auto *lay = new QVBoxLayout(this);
    auto *group = new QGroupBox(QStringLiteral("公司信息"), this);
    auto *form = new QFormLayout(group);
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(8);
    // Builds one labelled row and returns its input; the object name identifies the input outside
    // this constructor.
    auto input = [&](const QString &label, const QString &name) {
        auto *e = new QLineEdit(group);
        e->setObjectName(name);
        e->setMinimumWidth(300);
        form->addRow(label, e);
        return e;
    };
    m_name = input(QStringLiteral("公司名称："), QStringLiteral("companyName"));
    m_phone = input(QStringLiteral("公司电话："), QStringLiteral("companyPhone"));
    m_email = input(QStringLiteral("电子邮箱："), QStringLiteral("companyEmail"));
    m_web = input(QStringLiteral("公司网址："), QStringLiteral("companyWeb"));
    m_address = input(QStringLiteral("公司地址："), QStringLiteral("companyAddress"));
    inputmethod::markFreeText(m_name);
    inputmethod::markFreeText(m_address);
    lay->addWidget(group);

    // Enter in an input moves on; Enter on a focused button presses it.
    auto *ok = formutil::pushButton(this, QStringLiteral("确定"), QStringLiteral("okButton"), 80);
    auto *cancel = formutil::pushButton(this, QStringLiteral("取消"), QStringLiteral("cancelButton"), 80);
    lay->addLayout(formutil::buttonRow({ok, cancel}));

    formutil::enterMovesFocus(this);
    connect(ok, &QPushButton::clicked, this, &TuserinfoForm::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TuserinfoForm::prepare()
{
    // Starts empty, so text left from an earlier showing is cleared even when no row is found.
    company::Info info;
    ui::guarded(this, [&] { info = company::load(m_ctx.db); });
    m_name->setText(info.name);
    m_phone->setText(info.phone);
    m_email->setText(info.email);
    m_web->setText(info.web);
    m_address->setText(info.address);
    m_name->setFocus();
}

void TuserinfoForm::confirm()
{
    const company::Info typed{m_name->text(), m_phone->text(), m_email->text(), m_web->text(), m_address->text()};
    // On a refusal or failure the dialog stays open with the typed text intact.
    if (!formutil::runCommand(this, [&] { return company::save(m_ctx.db, typed); }))
        return;
    // typed still holds the raw text, so the name is trimmed again to match what save() stored.
    emit saved(typed.name.trimmed());
    accept();
}
