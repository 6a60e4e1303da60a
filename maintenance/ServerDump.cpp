/*
 * Drives pg_dump and pg_restore as child processes and rewrites libpq connection strings for them.
 * A connection string goes through parse into key and value pairs and through join back into text,
 * with forTool splitting off the password for a tool that connects. The tools all start in run,
 * which returns false with a message when one fails, and which can hand their output line by line
 * to a callback that collects table names or row counts.
 */
#include "maintenance/ServerDump.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <libpq-fe.h>

#include <functional>
#include <utility>

namespace maintenance::server {

namespace {

using Pairs = QList<std::pair<QString, QString>>;

// Every option the connection string sets, as libpq reads it.
std::optional<Pairs> parse(const QString &conninfo, QString *error)
{
    QString text = conninfo.trimmed();
    // A bare name is a database name to libpq's connect (expand_dbname), not to its parser.
    if (!text.contains(u'=') && !text.contains(QStringLiteral("://")))
        text = QStringLiteral("dbname='%1'").arg(QString(text).replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'")));
    char *err = nullptr;
    PQconninfoOption *options = PQconninfoParse(text.toUtf8().constData(), &err);
    if (!options) {
        if (error)
            *error = err ? QString::fromUtf8(err).trimmed() : QStringLiteral("out of memory");
        PQfreemem(err);
        return std::nullopt;
    }
    Pairs out;
    // Options the string does not set have a null value here, and one set to nothing is dropped as
    // well, so host='' counts as not given.
    for (const PQconninfoOption *o = options; o->keyword; ++o)
        if (o->val && *o->val)
            out << std::pair{QString::fromUtf8(o->keyword), QString::fromUtf8(o->val)};
    PQconninfoFree(options);
    return out;
}

QString join(const Pairs &pairs)
{
    QStringList parts;
    for (const auto &[k, v] : pairs) {
        QString value = v;
        // Backslashes are doubled first: the other way round, the backslash put before a quote
        // would itself be doubled and the quote would end the value. it's becomes 'it\'s'.
        value.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
        parts << k + QStringLiteral("='") + value + u'\'';
    }
    return parts.join(u' ');
}

// The connection string for a tool's command line, and the password it leaves out.
struct ToolConnection {
    QString conninfo;
    // Empty when the string has none; run then leaves PGPASSWORD as the environment has it.
    QString password;
};

std::optional<ToolConnection> forTool(const QString &conninfo, QString *error)
{
    const std::optional<Pairs> pairs = parse(conninfo, error);
    if (!pairs)
        return std::nullopt;
    ToolConnection out;
    Pairs kept;
    for (const auto &p : *pairs) {
        if (p.first == QStringLiteral("password"))
            out.password = p.second;
        else
            kept << p;
    }
    out.conninfo = join(kept);
    return out;
}

// Runs a tool to its end; reading, when given, takes its output line by line
// as it comes (a dump's data is far too large to hold).
bool run(const QString &program, const QStringList &args, const QString &password, QString *error,
         const std::function<void(const QByteArray &line)> &reading = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!password.isEmpty())
        env.insert(QStringLiteral("PGPASSWORD"), password);
    if (!env.contains(QStringLiteral("PGCONNECT_TIMEOUT")))
        env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("15"));
    p.setProcessEnvironment(env);
    p.setProgram(program);
    p.setArguments(args);
    if (!reading)
        p.setStandardOutputFile(QProcess::nullDevice());
    p.start(QIODevice::ReadOnly);
    if (!p.waitForStarted(30000)) {
        *error = QStringLiteral("不能运行 %1（请安装 postgresql-client）：%2").arg(program, p.errorString());
        return false;
    }
    if (reading) {
        // Reads before testing the state, so lines that came with the tool's end are still handed
        // over. The wait is bounded at one second, after which the state is looked at again.
        for (;;) {
            while (p.canReadLine())
                reading(p.readLine());
            if (p.state() == QProcess::NotRunning)
                break;
            p.waitForReadyRead(1000);
        }
        while (p.canReadLine())
            reading(p.readLine());
        const QByteArray rest = p.readAll();
        if (!rest.isEmpty())
            reading(rest);
    }
    p.waitForFinished(-1);
    const QString said = QString::fromUtf8(p.readAllStandardError()).trimmed();
    // The exit code means something only after a normal exit, so a crash is tested separately.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = said.isEmpty() ? QStringLiteral("%1 没有正常结束（%2）").arg(program).arg(p.exitCode()) : said;
        return false;
    }
    return true;
}

// "public.\"会员信息\"" -> 会员信息; "public.x" -> x.
QString lastName(QStringView qualified)
{
    QString name;
    bool quoted = false;
    for (qsizetype i = 0; i < qualified.size(); ++i) {
        const QChar c = qualified[i];
        if (quoted) {
            // Inside quotes a doubled quote stands for one: "a""b" gives a"b. The index skips the
            // second one, which would otherwise close the name.
            if (c == u'"' && i + 1 < qualified.size() && qualified[i + 1] == u'"') {
                name += c;
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                name += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u'.') {
            // A dot outside quotes ends a qualifier, so what was gathered is dropped; inside
            // quotes it belongs to the name, and public."a.b" gives a.b.
            name.clear();
        } else {
            name += c;
        }
    }
    return name;
}

}  // namespace

// Pairs other than dbname are kept, the password too, and the new dbname goes last: host=h
// dbname=a with name b gives host='h' dbname='b'.
QString withDatabase(const QString &conninfo, const QString &name, QString *error)
{
    const std::optional<Pairs> pairs = parse(conninfo, error);
    if (!pairs)
        return {};
    Pairs out;
    for (const auto &p : *pairs)
        if (p.first != QStringLiteral("dbname"))
            out << p;
    out << std::pair{QStringLiteral("dbname"), name};
    return join(out);
}

// --no-password makes the tool fail when the server wants a password it cannot find, where a
// prompt would wait for someone to type.
bool dump(const QString &conninfo, const QString &file, QString *error)
{
    const std::optional<ToolConnection> c = forTool(conninfo, error);
    if (!c)
        return false;
    return run(QStringLiteral("pg_dump"),
               {QStringLiteral("--format=custom"), QStringLiteral("--no-password"), QStringLiteral("--file=") + file,
                QStringLiteral("--dbname=") + c->conninfo},
               c->password, error);
}

std::optional<QStringList> dumpTables(const QString &file, QString *error)
{
    // "214; 1259 16386 TABLE public 会员信息 salon"
    static const QRegularExpression entry(QStringLiteral("^\\d+; \\d+ \\d+ TABLE (?!DATA )(\\S+) (.+) (\\S+)$"));
    QStringList tables;
    const bool ok = run(QStringLiteral("pg_restore"), {QStringLiteral("--list"), QStringLiteral("--file=-"), file}, {},
                        error, [&](const QByteArray &line) {
                            // Entries of another kind, TABLE DATA among them, and the header lines
                            // starting with a semicolon do not match and are skipped. The greedy
                            // middle group lets a table name contain spaces.
                            const QRegularExpressionMatch m = entry.match(QString::fromUtf8(line).trimmed());
                            if (m.hasMatch())
                                tables << m.captured(2);
                        });
    if (!ok)
        return std::nullopt;
    return tables;
}

std::optional<QHash<QString, qint64>> dumpRowCounts(const QString &file, QString *error)
{
    // The data as pg_restore writes it out: "COPY public."表" (...) FROM stdin;",
    // one line per row (a line break inside a value is written as \n), then "\.".
    QHash<QString, qint64> counts;
    QString table;
    // While set, a line is a row whatever it looks like, so a value starting with COPY does not
    // open a table.
    bool inData = false;
    bool complete = true;
    const bool ok =
        run(QStringLiteral("pg_restore"), {QStringLiteral("--data-only"), QStringLiteral("--file=-"), file}, {}, error,
            [&](const QByteArray &line) {
                if (inData) {
                    if (line == "\\.\n") {
                        inData = false;
                    } else {
                        ++counts[table];
                    }
                } else if (line.startsWith("COPY ") && line.endsWith(" FROM stdin;\n")) {
                    // COPY public.x (a, b) FROM stdin; leaves public.x (a, b) FROM stdin; here.
                    // The bracket is found at 8, and the first 8 characters, public.x, become x.
                    const QString head = QString::fromUtf8(line.mid(5));
                    const qsizetype columns = head.indexOf(QStringLiteral(" ("));
                    table = lastName(QStringView(head).left(columns >= 0 ? columns : head.indexOf(QStringLiteral(" FROM"))));
                    // Entered at once, so that a table without rows appears with 0.
                    counts.insert(table, 0);
                    inData = true;
                }
            });
    // pg_restore ended normally, yet the end mark of the last table never came.
    if (ok && inData)
        complete = false;
    if (!ok || !complete) {
        if (ok)
            *error = QStringLiteral("数据不完整");
        return std::nullopt;
    }
    return counts;
}

bool restoreInto(const QString &conninfo, const QString &file, QString *error)
{
    const std::optional<ToolConnection> c = forTool(conninfo, error);
    if (!c)
        return false;
    // The restoring account owns what it makes; the dump's owner may be another.
    return run(QStringLiteral("pg_restore"),
               {QStringLiteral("--single-transaction"), QStringLiteral("--exit-on-error"), QStringLiteral("--no-owner"),
                QStringLiteral("--no-password"), QStringLiteral("--dbname=") + c->conninfo, file},
               c->password, error);
}

QString restoredName(const QString &current, const QString &stamp)
{
    static const QRegularExpression earlier(QStringLiteral("_\\d{14}$"));
    QString base = current;
    // Restoring a restored database replaces the stamp instead of adding a second: salon_ plus 14
    // digits goes back to salon first.
    base.remove(earlier);
    // A name has at most 63 bytes on the server.
    const qsizetype room = 63 - 1 - stamp.toUtf8().size();
    // Counted in bytes, not characters: a 14 digit stamp leaves 48, which is 16 Chinese characters
    // of three bytes each.
    while (base.toUtf8().size() > room)
        base.chop(1);
    return base + u'_' + stamp;
}

}  // namespace maintenance::server
