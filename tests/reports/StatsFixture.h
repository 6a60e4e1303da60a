#pragma once
// Shared by the statistics window tests: rows written as checkout and the
// recharge commands write them, a window's report caught from the preview and
// read back from its PDF, and an export read back.

#include "core/AppContext.h"
#include "core/Schema.h"
#include "reports/ReportLayout.h"
#include "tests/TestSupport.h"

#include <QDateTime>
#include <QProcess>
#include <QRegularExpression>

namespace statsfixture {

inline QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(20000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// pdftotext maps some ideographs to look-alike radicals; compare without blanks.
inline QString plain(QString s)
{
    s = s.normalized(QString::NormalizationForm_KC);
    const QList<QPair<char16_t, char16_t>> radicals = {{0x2EDA, u'页'}, {0x2ED4, u'门'}, {0x2EC5, u'见'},
                                                       {0x2EC9, u'贝'}, {0x2ECB, u'车'}, {0x2EE2, u'马'}, {0x6236, u'户'}};
    for (const auto &[from, to] : radicals)
        s.replace(QChar(from), QChar(to));
    s.remove(QRegularExpression(QStringLiteral("\\s")));
    return s;
}

// The text of a report as printed: rendered to PDF and read back.
inline QString pdfText(const report::Document &doc, const QString &dir)
{
    const QString file = dir + QStringLiteral("/report.pdf");
    if (!report::renderPdf(doc, file))
        return QStringLiteral("<no pdf>");
    return plain(run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")}));
}

// Catches the document a window hands to the preview.
struct PreviewCatcher {
    QList<report::Document> docs;
    PreviewCatcher()
    {
        report::setPreviewHook([this](const report::Document &d) { docs << d; });
    }
    ~PreviewCatcher() { report::setPreviewHook({}); }
};

// One cell of an .xlsx sheet read back: the raw XML of its <c> element.
inline QString unzip(const QString &file, const QString &member)
{
    return run(QStringLiteral("unzip"), {QStringLiteral("-p"), file, member});
}

inline void addMember(db::Database &db, const QString &card, const QString &name, const QString &level,
                      const QString &method, const QVariant &joined, const QVariant &born = {},
                      const QString &work = {})
{
    db.exec(QStringLiteral("insert into [会员信息] ([会员卡号],[会员姓名],[会员卡等级],[会员密码],[优惠方式],[会员积分],"
                           "[当前状态],[卡内余额],[累计消费],[剩余次数],[加入日期],[出生日期],[单位职业],[性别],[联系电话]) "
                           "values(:hykh,:hyxm,:hykdj,'',:yhfs,100,'可用',50,500,2,:jrrq,:csrq,:dwzy,'女',:lxdh)"),
            {{"hykh", card}, {"hyxm", name}, {"hykdj", level}, {"yhfs", method}, {"jrrq", joined},
             {"csrq", born}, {"dwzy", work}, {"lxdh", QStringLiteral("139") + card}});
}

inline void addRecharge(db::Database &db, const QString &card, const QDateTime &when, const QString &way,
                        double paid, double credited, const QString &kind)
{
    db.exec(QStringLiteral("insert into [会员充值] ([会员卡号],[会员姓名],[会员卡等级],[交费日期],[付款方式],[交费金额],"
                           "[实际到账],[操作员],[备注],[充值类型]) values(:hykh,:hyxm,'金卡',:jfrq,:fkfs,:jfje,:sjdz,"
                           ":czy,'',:czlx)"),
            {{"hykh", card}, {"hyxm", QStringLiteral("会员") + card}, {"jfrq", when}, {"fkfs", way},
             {"jfje", paid}, {"sjdz", credited}, {"czy", schema::kSuperUser}, {"czlx", kind}});
}

}  // namespace statsfixture
