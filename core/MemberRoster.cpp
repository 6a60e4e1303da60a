/*
 * Holds the member table in memory in card order and serves filters, a referral tree and two Qt
 * models from it. MemberRoster packs what it reads into small Row records, whose texts lie in the
 * blocks and pool of a Store. After ensureLoaded() it follows the database's change signals,
 * reloading everything or refreshing one card, and emits reset, changed, inserted or removed.
 * RosterModel keeps an ascending list of roster row numbers and adjusts it on these signals;
 * ReferralTreeModel keeps a tree of row numbers and mostly rebuilds it. A row number therefore
 * holds only until the next insertion, removal or reset.
 */
#include "core/MemberRoster.h"

#include "core/Database.h"
#include "core/MergeRuns.h"
#include "core/Numbers.h"
#include "core/Parallel.h"
#include "core/Schema.h"

#include <QStringDecoder>

#include <malloc.h>

#include <algorithm>
#include <numeric>

using roster::Field;

namespace roster {

namespace {

// Indexed by int(Field), so the order must be that of the enum: text fields, then pooled ones,
// then dates and numbers. loadSql() selects in the same order, which makes the field number the
// column number in a RowView as well.
const char *const kNames[kFields] = {
    "会员卡号", "会员姓名", "联系地址", "其它信息", "联系电话", "证件号码", "单位职业", "电子邮件", "介绍人",
    "固定电话", "备注",
    "性别",     "优惠方式", "会员卡等级", "证件类型", "当前状态", "生日格式",
    "加入日期", "出生日期", "会员积分", "剩余次数", "累计消费", "卡内余额",
};

bool isText(Field f) { return int(f) < kTextFields; }
bool isPooled(Field f) { return int(f) >= kTextFields && int(f) < kTextFields + kPooledFields; }
bool isMoney(Field f) { return f == Field::Cumulative || f == Field::Balance; }

// "yyyy-MM-dd..." as a Julian day; 0 when it is no date.
qint32 dayOf(const db::RowView &v, int c)
{
    // Read by hand from the stored bytes: no text made, no date parser.
    const QByteArrayView s = v.utf8(c);
    // Only the first ten characters count: "2024-03-05 10:20:00" gives the same day as
    // "2024-03-05".
    if (s.size() < 10 || s.at(4) != '-' || s.at(7) != '-')
        return 0;
    auto digits = [&](int from, int n) {
        int x = 0;
        for (int i = from; i < from + n; ++i) {
            const char c = s.at(i);
            if (c < '0' || c > '9')
                return -1;
            x = x * 10 + (c - '0');
        }
        return x;
    };
    const QDate d(digits(0, 4), digits(5, 2), digits(8, 2));
    // Julian day 0 lies in the year 4714 BC, which four digits cannot express, so 0 is free to
    // mean "no date".
    return d.isValid() ? qint32(d.toJulianDay()) : 0;
}

}  // namespace

QString columnName(Field f) { return QString::fromUtf8(kNames[int(f)]); }

std::optional<Field> fieldOf(const QString &column)
{
    for (int i = 0; i < kFields; ++i)
        if (column == QString::fromUtf8(kNames[i]))
            return Field(i);
    return std::nullopt;
}

}  // namespace roster

// ---- the roster ------------------------------------------------------------

MemberRoster &MemberRoster::of(db::Database &db)
{
    // One roster per database: it lives as a direct child of the Changes object, is found there by
    // later calls and is deleted together with it.
    Changes &c = db.changes();
    if (auto *r = c.findChild<MemberRoster *>(QString(), Qt::FindDirectChildrenOnly))
        return *r;
    return *new MemberRoster(db, &c);
}

MemberRoster::MemberRoster(db::Database &db, QObject *parent) : QObject(parent), m_db(db)
{
    Changes &c = db.changes();
    // Rows not read yet need no update: the first read takes them as they are.
    connect(&c, &Changes::member, this, [this](const QString &card) {
        if (m_loaded)
            refresh(card);
    });
    for (auto sig : {&Changes::members, &Changes::everything})
        connect(&c, sig, this, [this] {
            if (m_loaded)
                reload();
        });
}

namespace {
QString loadSql(const QString &where)
{
    QStringList cols;
    for (int i = 0; i < roster::kFields; ++i)
        cols << QLatin1Char('[') + roster::columnName(Field(i)) + QLatin1Char(']');
    // The two-argument arg() fills both places in a single pass, so a "%1" passed in as where is
    // not replaced and stays in the finished statement; reload() depends on that.
    return QStringLiteral("select %1 from [会员信息]%2").arg(cols.join(QLatin1Char(',')), where);
}
}  // namespace

QString MemberRoster::readStatement() { return loadSql(QString()); }

quint16 MemberRoster::Store::pooled(QByteArrayView utf8)
{
    // Looked up by the bytes as read: no text made for a value seen before.
    const auto it = poolIndex.constFind(QByteArray::fromRawData(utf8.data(), utf8.size()));
    if (it != poolIndex.constEnd())
        return it.value();
    // Past 65535 distinct values a field is no longer one of few; the last slot takes the rest.
    const quint16 i = quint16(qMin<qsizetype>(pool.size(), 65535));
    // With 3 values in the pool i is 3, the free slot, and the value is added there. With 65536
    // values i stops at 65535, the test fails and nothing more is added.
    if (i == pool.size()) {
        pool << QString::fromUtf8(utf8);
        // The index needs a key that owns its bytes; the raw key of the lookup above only borrows
        // those of utf8.
        poolIndex.insert(utf8.toByteArray(), i);
    }
    return i;
}

MemberRoster::Row MemberRoster::Store::makeRow(const db::RowView &v)
{
    Row r;
    // All text fields decoded into one string: one allocation a member.
    QByteArrayView bytes[roster::kTextFields];
    qsizetype total = 0;
    for (int f = 0; f < roster::kTextFields; ++f) {
        bytes[f] = v.utf8(f).first(qMin<qsizetype>(v.utf8(f).size(), 65535));  // more is cut below anyway
        total += bytes[f].size();  // UTF-16 units never outnumber UTF-8 bytes
    }
    // Room in the current block (a member's texts never straddle two).
    constexpr quint32 blockSize = quint32(1) << kBlockBits;
    // The test uses the upper bound in total, so a new block may be started although the decoded
    // text would just have fitted. The rest of the old block then stays unused.
    if (blocks.empty() || blockUsed + quint32(total) > blockSize) {
        blocks.push_back(std::make_unique<char16_t[]>(blockSize));
        blockUsed = 0;
    }
    // The block number goes into the high bits and the offset into the low kBlockBits bits: block
    // 2, offset 500 becomes (2 << kBlockBits) | 500. textsIn() takes the two apart again.
    r.texts = (quint32(blocks.size() - 1) << kBlockBits) | blockUsed;
    QChar *const begin = reinterpret_cast<QChar *>(blocks.back().get() + blockUsed);
    QChar *out = begin;
    // Stateless, so a character cut off at the end of one field does not carry over into the
    // decoding of the next.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    for (int f = 0; f < roster::kTextFields; ++f) {
        QChar *const start = out;
        out = utf8.appendToBuffer(out, bytes[f]);
        // The ends are 16-bit offsets from the member's first character and must not pass 65535. A
        // field starting at 65530 and ending at 65600 is cut to end at 65535, keeping 5
        // characters; the fields after it come out empty, since they start and end at 65535.
        if (out - begin > 65535)
            out = begin + qMax<qsizetype>(start - begin, 65535);  // past 64 K characters is not a member's text
        r.ends[f] = quint16(out - begin);
    }
    // Moves on by the length really decoded, not by total, so the next member starts right behind
    // this one's last character.
    blockUsed += quint32(out - begin);
    for (int p = 0; p < roster::kPooledFields; ++p)
        r.pooled[p] = pooled(v.utf8(roster::kTextFields + p));
    r.joined = roster::dayOf(v, int(Field::Joined));
    r.born = roster::dayOf(v, int(Field::Born));
    r.points = v.integer(int(Field::Points));
    r.counts = qint32(v.integer(int(Field::Counts)));
    r.cumulative = v.money(int(Field::Cumulative)).cents();
    r.balance = v.money(int(Field::Balance)).cents();
    return r;
}

// Takes over the blocks and pooled values of another part's store and rewrites that part's rows to
// match. Both kinds of reference change: pool numbers go through a translation table, text
// positions get a block shift. Afterwards the rows must be read with this store only.
void MemberRoster::Store::append(Store &&other, std::vector<Row> &rowsOfOther)
{
    // values[old number] is the number here. If the other part has "女" as 0 and this pool already
    // has it as 1, values[0] becomes 1.
    std::vector<quint16> values(other.pool.size());
    for (auto it = other.poolIndex.constBegin(); it != other.poolIndex.constEnd(); ++it)
        values[it.value()] = pooled(it.key());
    // Must be taken before the blocks are moved in. With 3 blocks here, block 1 of the other store
    // becomes block 4; the low bits of the shift are zero, so offsets inside a block do not
    // change.
    const quint32 shift = quint32(blocks.size()) << kBlockBits;
    for (Row &r : rowsOfOther) {
        r.texts += shift;
        for (quint16 &p : r.pooled)
            p = values[p];
    }
    // Without blocks to take over, blockUsed has to go on describing this store's own last block.
    if (other.blocks.empty())
        return;
    for (auto &b : other.blocks)
        blocks.push_back(std::move(b));
    // The last block is now the other store's, and makeRow() goes on filling that one.
    blockUsed = other.blockUsed;
}

void MemberRoster::ensureLoaded()
{
    if (!m_loaded)
        reload();
}

// Reads the table in parts, sorts each part, merges them and only then replaces m_rows and m_store
// together. Row numbers from before are void afterwards, which is what reset tells the models.
void MemberRoster::reload()
{
    // About as many members as the last row key (a count would read them all).
    const qint64 members = qMax<qint64>(
        0, m_db.scalar(QStringLiteral("select max(%1) from [会员信息]").arg(m_db.rowKey())).toLongLong());
    // The file's pages are decrypted one at a time: a large roster is read
    // in parts at once, each on a connection and processor of its own.
    const int parts = m_parts > 0 ? m_parts : members < 20000 ? 1 : m_db.readParts();
    std::vector<Store> stores(parts);
    std::vector<std::vector<Row>> rows(parts);
    // An estimate to spare reallocations, not a limit: 40000 members in 4 parts reserve 10016 rows
    // each.
    for (auto &r : rows)
        r.reserve(members / parts + 16);
    // Read in the table's own order (twice as fast as through the card index)
    // and put in card order here, by UTF-16 units as the binary search goes.
    // The rows shown so far keep their texts until the new ones are in.
    const int used = m_db.forEachPart(QStringLiteral("会员信息"), loadSql(QStringLiteral("%1")), parts,
                                      [&](int p, const db::RowView &v) { rows[p].push_back(stores[p].makeRow(v)); });
    // Each part put in card order on a thread of its own, then the parts merged.
    auto sortPart = [&](int p) {
        // Each part is compared through its own store, because its rows still refer to that
        // store's blocks until append() has run.
        auto cardLess = [&s = stores[p]](const Row &a, const Row &b) { return cardIn(s, a) < cardIn(s, b); };
        if (!std::is_sorted(rows[p].begin(), rows[p].end(), cardLess))
            std::stable_sort(rows[p].begin(), rows[p].end(), cardLess);
    };
    if (used > 0)
        parallel::atOnce(used, sortPart);
    // Only after the sorting, which still reads the separate stores. From here on the texts of all
    // rows are found through stores[0], as the merge below requires.
    for (int p = 1; p < used; ++p)
        stores[0].append(std::move(stores[p]), rows[p]);
    std::vector<Row> all;
    all.reserve(std::accumulate(rows.begin(), rows.end(), size_t(0), [](size_t n, const auto &r) { return n + r.size(); }));
    // A single part is already in order and is moved as a whole. With no part used, the merge gets
    // no runs and the roster ends up empty.
    if (used == 1) {
        all = std::move(rows[0]);
    } else {
        std::vector<size_t> sizes;
        for (int p = 0; p < used; ++p)
            sizes.push_back(rows[size_t(p)].size());
        mergeRuns(
            sizes,
            [&](size_t a, size_t i, size_t b, size_t j) {
                return cardIn(stores[0], rows[a][i]) < cardIn(stores[0], rows[b][j]);
            },
            [&](size_t p, size_t i) { all.push_back(rows[p][i]); });
    }
    rows.clear();
    // The pages of every member were read once: they need not stay cached,
    // and the heap gives their memory back.
    m_db.releaseCache();
    // Rows and store belong together: text positions and pool numbers mean something only in the
    // store they were made for, so neither may be replaced alone.
    m_rows = std::move(all);
    m_store = std::move(stores[0]);
    stores.clear();
    // Hands free heap memory back to the system, so it comes after the old rows, the old store and
    // the temporary ones are gone.
    malloc_trim(0);
    // Set before the signal, so that whatever runs in answer to it finds the roster loaded.
    m_loaded = true;
    emit reset();
}

// Reads one card again and compares before with after: present both times is a change, only before
// a removal, only after an insertion, and neither time does nothing. Each signal goes out when
// m_rows already has its new state. makeRow() appends the fresh texts, so those of a replaced or
// removed row stay in their block, unreferenced, until the next reload.
void MemberRoster::refresh(const QString &card)
{
    std::optional<Row> fresh;
    m_db.forEach(loadSql(QStringLiteral(" where [会员卡号]=:hykh")), {{QStringLiteral("hykh"), card}},
                 [&](const db::RowView &v) { fresh = m_store.makeRow(v); });
    const int at = find(card);
    if (at >= 0 && fresh) {
        m_rows[at] = std::move(*fresh);
        emit changed(at);
    } else if (at >= 0) {
        m_rows.erase(m_rows.begin() + at);
        emit removed(at);
    } else if (fresh) {
        const auto pos = std::lower_bound(m_rows.begin(), m_rows.end(), QStringView(card),
                                          [this](const Row &r, QStringView c) { return this->card(r) < c; });
        // The number is taken before insert(), which makes pos invalid.
        const int row = int(pos - m_rows.begin());
        m_rows.insert(pos, std::move(*fresh));
        emit inserted(row);
    }
}

// Binary search, so it depends on m_rows being sorted by UTF-16 units, the order that reload() and
// refresh() keep. Gives -1 for an unknown card or an empty roster.
int MemberRoster::find(QStringView card) const
{
    const auto pos = std::lower_bound(m_rows.begin(), m_rows.end(), card,
                                      [this](const Row &r, QStringView c) { return this->card(r) < c; });
    if (pos == m_rows.end() || this->card(*pos) != card)
        return -1;
    return int(pos - m_rows.begin());
}

// All texts of a member in one piece. The end of the last text field is also their total length.
QStringView MemberRoster::textsIn(const Store &s, const Row &r)
{
    const char16_t *block = s.blocks[r.texts >> Store::kBlockBits].get();
    return QStringView(block + (r.texts & ((quint32(1) << Store::kBlockBits) - 1)), r.ends[roster::kTextFields - 1]);
}

QStringView MemberRoster::text(int row, Field f) const
{
    const Row &r = m_rows[row];
    if (roster::isText(f)) {
        const int i = int(f);
        // A field begins where the one before it ends: card "A12" and name "Li" are stored as
        // "A12Li" with ends 3 and 5, so the name is the 2 characters from 3 on.
        const int start = i == 0 ? 0 : r.ends[i - 1];
        return texts(r).mid(start, r.ends[i] - start);
    }
    if (roster::isPooled(f))
        return m_store.pool.at(r.pooled[int(f) - roster::kTextFields]);
    return {};
}

QDate MemberRoster::date(int row, Field f) const
{
    // Fields other than the two dates fall through to 0 and so give a null date, as does a stored
    // value that was no date.
    const qint32 d = f == Field::Joined ? m_rows[row].joined : f == Field::Born ? m_rows[row].born : 0;
    return d ? QDate::fromJulianDay(d) : QDate();
}

// Money comes back in cents, 12.50 as 1250, so sums and comparisons stay exact. Fields without a
// number give 0.
qint64 MemberRoster::number(int row, Field f) const
{
    const Row &r = m_rows[row];
    switch (f) {
    case Field::Points: return r.points;
    case Field::Counts: return r.counts;
    case Field::Cumulative: return r.cumulative;
    case Field::Balance: return r.balance;
    default: return 0;
    }
}

QString MemberRoster::display(int row, Field f) const
{
    switch (f) {
    case Field::Joined:
    case Field::Born: {
        const QDate d = date(row, f);
        return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
    }
    case Field::Points:
    case Field::Counts: return QString::number(number(row, f));
    case Field::Cumulative:
    case Field::Balance: return num::Money::fromCents(number(row, f)).twoDecimals();
    default: return string(row, f);
    }
}

// The typed counterpart of display(): numbers stay numbers and dates stay dates, so that callers
// can compare them as such.
QVariant MemberRoster::value(int row, Field f) const
{
    if (roster::isMoney(f))
        return num::Money::fromCents(number(row, f)).toStored();  // as the column holds it
    if (f == Field::Points || f == Field::Counts)
        return number(row, f);
    if (f == Field::Joined || f == Field::Born)
        return date(row, f);
    return string(row, f);
}

// An estimate. Blocks count in full at 2 bytes a character, however little of the last one is
// filled, and the rows by capacity, since reserved room takes memory too.
qint64 MemberRoster::bytes() const
{
    qint64 n = qint64(m_rows.capacity() * sizeof(Row));
    n += qint64(m_store.blocks.size()) * (qint64(1) << Store::kBlockBits) * 2;
    for (const QString &s : m_store.pool)
        n += 24 + s.size() * 2;
    return n;
}

// ---- filters ---------------------------------------------------------------

namespace roster {

// Tells whether a search may compare exactly without missing a match. "138" or "张" has no other
// case and gets CaseSensitive; "A12" gets CaseInsensitive, and so does a character outside the
// ranges below.
Qt::CaseSensitivity caseFor(QStringView text)
{
    // Characters known to have no other case: ASCII other than letters, the
    // CJK blocks from U+3000 to U+9FFF (punctuation, kana, ideographs) and
    // the full-width punctuation and digits before the full-width letters.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // u | 0x20 turns an ASCII capital into its small letter: 'A' (0x41) becomes 0x61. The
        // neighbours stay outside the range: '@' becomes 0x60, just below 'a', and '[' becomes
        // 0x7b, just above 'z'.
        const bool caseless = u < 0x80 ? !((u | 0x20) >= u'a' && (u | 0x20) <= u'z')
                                       : (u >= 0x3000 && u <= 0x9fff) || (u >= 0xff01 && u <= 0xff20);
        if (!caseless)
            return Qt::CaseInsensitive;
    }
    return Qt::CaseSensitive;
}

// m_case is worked out from the trimmed m_text, so the class must declare m_text first: members
// are initialised in the order of declaration.
QuickSearch::QuickSearch(const QString &typed) : m_text(typed.trimmed()), m_case(caseFor(m_text)) {}

bool QuickSearch::operator()(const MemberRoster &r, int row) const
{
    return m_text.isEmpty() || r.text(row, Field::Card).contains(m_text, m_case)
        || r.text(row, Field::Name).contains(m_text, m_case);
}

// Has to name each condition that matches() tests; one added there and left out here would make a
// query that uses it alone look empty.
bool Query::isEmpty() const
{
    return !card && !name && !phone && !address && !other && !docType && !docNo && !job && !email && !sex && !level
        && !method && !state && !points && !cumulative && !balance && !joined && !born;
}

namespace {

bool compare(qint64 v, const NumberCondition &c)
{
    switch (c.op) {
    case Compare::Equal: return v == c.value;
    case Compare::Greater: return v > c.value;
    case Compare::Less: return v < c.value;
    }
    return false;
}

// Both ends belong to the range. A member without a date is in no range.
bool inRange(const QDate &d, const DateRange &range)
{
    return d.isValid() && d >= range.from && d <= range.to;
}

}  // namespace

// A condition that is not set lets the row pass; those that are set must all hold. contains()
// ignores case, equals() wants the exact text. Money is compared in cents, so the values in the
// query must be in cents too.
bool matches(const MemberRoster &r, int row, const Query &q)
{
    auto contains = [&](const std::optional<QString> &c, Field f) {
        return !c || r.text(row, f).contains(*c, Qt::CaseInsensitive);
    };
    auto equals = [&](const std::optional<QString> &c, Field f) { return !c || r.text(row, f) == *c; };
    return contains(q.card, Field::Card) && contains(q.name, Field::Name) && equals(q.sex, Field::Sex)
        && equals(q.level, Field::Level) && equals(q.method, Field::Method)
        && (!q.points || compare(r.number(row, Field::Points), *q.points))
        && (!q.cumulative || compare(r.number(row, Field::Cumulative), *q.cumulative))
        && (!q.balance || compare(r.number(row, Field::Balance), *q.balance))
        && (!q.joined || inRange(r.date(row, Field::Joined), *q.joined))
        && (!q.born || inRange(r.date(row, Field::Born), *q.born)) && contains(q.phone, Field::Phone)
        && equals(q.state, Field::State) && contains(q.address, Field::Address) && contains(q.other, Field::Other)
        && contains(q.docType, Field::DocType) && contains(q.docNo, Field::DocNo) && contains(q.job, Field::Job)
        && contains(q.email, Field::Email);
}

// ---- referral tree ---------------------------------------------------------

namespace {

// The first nine characters of a card packed in 7 bits each, ending at the
// first one outside ASCII (kept as 127): in card order, never decreasing.
quint64 cardKey(QStringView card)
{
    quint64 k = 0;
    int i = 0;
    for (; i < 9 && i < card.size(); ++i) {
        const char16_t u = card[i].unicode();
        k = k << 7 | (u < 127 ? u : 127);
        // Characters from 127 on share one code, so the key cannot tell them apart. Going on would
        // let later characters decide: "é1" sorts before "中0", but its key would be the larger
        // one.
        if (u >= 127) {
            ++i;
            break;
        }
    }
    // Fills a short card up with zeros on the right: "A1" becomes 65, 49, 0 and stays below "A10"
    // with 65, 49, 48.
    return k << 7 * (9 - i);
}

}  // namespace

// Works in four steps: find each member's parent row, group the rows by parent, number the nodes
// depth first, then lay out each node's children. Node 0 is the root and stands for no member. The
// walk-in card gets no node, so its nodeOfRow stays -1.
Tree buildTree(const MemberRoster &r)
{
    const int n = r.count();
    const int walkIn = r.find(schema::kWalkInCard);
    // The introducers are looked up on the cards' keys, one array in card
    // order, rather than on the rows and their texts, which a large salon
    // holds far apart in memory; only rows of the same key are compared.
    std::vector<quint64> keys(n);
    for (int i = 0; i < n; ++i)
        keys[i] = cardKey(r.text(i, Field::Card));
    auto find = [&](QStringView card) {
        // Cards that agree in their first nine characters share a key, such as "VIP0000001" and
        // "VIP0000002"; the search below settles those by their full text.
        const auto [from, to] = std::equal_range(keys.begin(), keys.end(), cardKey(card));
        int lo = int(from - keys.begin()), hi = int(to - keys.begin());
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (r.text(mid, Field::Card) < card)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo < int(to - keys.begin()) && r.text(lo, Field::Card) == card ? lo : -1;
    };
    // Parent row of each member: -1 is the root (no introducer, an unknown
    // one, the walk-in card or himself).
    std::vector<int> parentRow(n, -1);
    std::vector<int> kids(n + 1, 0);  // per parent row + 1 (slot 0: the root)
    for (int i = 0; i < n; ++i) {
        if (i == walkIn)
            continue;
        const QStringView intro = r.text(i, Field::Introducer);
        int p = intro.isEmpty() ? -1 : find(intro);
        // Without a walk-in card walkIn is -1, and the first test then only replaces -1 by -1.
        if (p == walkIn || p == i)
            p = -1;
        parentRow[i] = p;
        ++kids[p + 1];
    }
    // Children of each parent, in card order (rows are in card order).
    std::vector<int> start(n + 2, 0);
    // Running totals: the children of row r fill byParent from start[r + 1] up to, not including,
    // start[r + 2], and those of the root from start[0] to start[1]. If row 0 hangs under the root
    // and rows 1 and 2 under row 0, kids is 1, 2, 0, 0 and start is 0, 1, 3, 3, 3.
    for (int i = 0; i <= n; ++i)
        start[i + 1] = start[i] + kids[i];
    std::vector<int> byParent(start[n + 1]);
    // The next free place per parent. It is a copy because walk() still needs start unchanged.
    std::vector<int> fill(start.begin(), start.end() - 1);
    for (int i = 0; i < n; ++i)
        if (i != walkIn)
            byParent[fill[parentRow[i] + 1]++] = i;

    Tree t;
    t.nodeOfRow.assign(n, -1);
    t.member.reserve(n + 1);
    t.parent.reserve(n + 1);
    t.rowInParent.reserve(n + 1);
    t.member.push_back(-1);
    t.parent.push_back(-1);
    t.rowInParent.push_back(0);
    std::vector<int> childCount(1, 0);  // per node
    childCount.reserve(n + 1);

    // Depth first in tree order with an explicit stack: no recursion depth to
    // run out of, and a node already placed is never placed again.
    struct Frame {
        int node, row;  // row -1: the root
        int next;       // index into its children
    };
    // The new node's number is its position in the arrays, so member, parent, rowInParent and
    // childCount must grow together. A parent is always placed before its children.
    auto place = [&](int row, int parentNode) {
        const int node = int(t.member.size());
        t.member.push_back(row);
        t.parent.push_back(parentNode);
        t.rowInParent.push_back(childCount[parentNode]++);
        childCount.push_back(0);
        t.nodeOfRow[row] = node;
        return node;
    };
    auto walk = [&](int node, int row) {
        std::vector<Frame> stack{{node, row, start[row + 1]}};
        while (!stack.empty()) {
            // This reference must not be used after the push_back below, which may move the
            // frames.
            Frame &f = stack.back();
            if (f.next >= start[f.row + 2]) {
                stack.pop_back();
                continue;
            }
            const int child = byParent[f.next++];
            if (t.nodeOfRow[child] >= 0)
                continue;
            const int cn = place(child, f.node);
            stack.push_back({cn, child, start[child + 1]});
        }
    };
    // Row -1 selects slot 0 of start, the children of the root.
    walk(0, -1);
    // Members no path from the root reaches form cycles of introducers: each
    // cycle hangs under the root from its first card.
    for (int i = 0; i < n; ++i) {
        if (i == walkIn || t.nodeOfRow[i] >= 0)
            continue;
        // If A and B name each other, A is placed under the root and B under A; A then turns up
        // among B's children, already has a node and is skipped, which ends the walk.
        walk(place(i, 0), i);
    }

    const int nodes = int(t.member.size());
    t.childStart.assign(nodes + 1, 0);
    for (int k = 0; k < nodes; ++k)
        t.childStart[k + 1] = t.childStart[k] + childCount[k];
    t.children.assign(t.childStart.back(), 0);
    // Depth-first numbers put grandchildren between brothers, so a node's children are not
    // consecutive and need this table. It starts at 1 because the root has no parent.
    for (int k = 1; k < nodes; ++k)
        t.children[t.childStart[t.parent[k]] + t.rowInParent[k]] = k;
    return t;
}

}  // namespace roster

// ---- list model ------------------------------------------------------------

RosterModel::RosterModel(MemberRoster &roster, QList<Column> columns, QObject *parent)
    : QAbstractTableModel(parent), m_roster(roster), m_columns(std::move(columns))
{
    // A closed model ignores the roster's signals; open() fills the list afresh anyway.
    connect(&roster, &MemberRoster::reset, this, [this] {
        if (m_open)
            refilter();
    });
    connect(&roster, &MemberRoster::changed, this, &RosterModel::onChanged);
    connect(&roster, &MemberRoster::inserted, this, &RosterModel::onInserted);
    connect(&roster, &MemberRoster::removed, this, &RosterModel::onRemoved);
}

void RosterModel::open()
{
    // Comes before m_open is set: a reset sent by the first load then finds the model closed, and
    // the list is filled once, not twice.
    m_roster.ensureLoaded();
    if (m_open)
        return;  // the rows have followed the roster since
    m_open = true;
    refilter();
}

// Empties the list and stops following the roster, which itself stays loaded. open() brings the
// rows back.
void RosterModel::release()
{
    beginResetModel();
    m_open = false;
    m_shown.clear();
    m_shown.shrink_to_fit();
    endResetModel();
}

void RosterModel::setWithoutWalkIn(bool without)
{
    m_withoutWalkIn = without;
    if (m_open)
        refilter();
}

// In a large roster refilter() may call the predicate from several threads at once, so it must not
// change anything it captures.
void RosterModel::setFilter(Predicate p)
{
    m_filter = std::move(p);
    if (m_open)
        refilter();
}

bool RosterModel::shows(int row) const
{
    if (m_withoutWalkIn && m_roster.text(row, roster::Field::Card) == schema::kWalkInCard)
        return false;
    return !m_filter || m_filter(m_roster, row);
}

// Leaves m_shown in ascending row order, without duplicates. The handlers below and shownRowOf()
// search it by bisection and rely on that.
void RosterModel::refilter()
{
    beginResetModel();
    m_shown.clear();
    const int n = m_roster.count();
    if (!m_filter) {
        m_shown.resize(n);
        std::iota(m_shown.begin(), m_shown.end(), 0);
        if (const int walkIn = m_withoutWalkIn ? m_roster.find(schema::kWalkInCard) : -1; walkIn >= 0)
            m_shown.erase(m_shown.begin() + walkIn);
    } else if (const int parts = n < 50000 ? 1 : parallel::threads(); parts == 1) {
        for (int i = 0; i < n; ++i)
            if (shows(i))
                m_shown.push_back(i);
    } else {
        // A large roster is matched in runs of rows at once (the conditions
        // only read the roster), the runs' rows then put one after the other.
        std::vector<std::vector<int>> found(static_cast<size_t>(parts));
        parallel::inRuns(n, parts, [&](int p, int from, int to) {
            for (int i = from; i < to; ++i)
                if (shows(i))
                    found[size_t(p)].push_back(i);
        });
        // Joined by run number, not in the order the threads finish, to keep m_shown ascending.
        for (const std::vector<int> &f : found)
            m_shown.insert(m_shown.end(), f.begin(), f.end());
    }
    endResetModel();
}

// New data can bring a row into the filter or take it out, so its state before and after decides
// between repaint, removal and insertion. The row number itself stays the same.
void RosterModel::onChanged(int row)
{
    if (!m_open)
        return;
    const auto pos = std::lower_bound(m_shown.begin(), m_shown.end(), row);
    const int at = int(pos - m_shown.begin());
    const bool was = pos != m_shown.end() && *pos == row;
    const bool now = shows(row);
    if (was && now) {
        emit dataChanged(index(at, 0), index(at, columnCount() - 1));
    } else if (was) {
        beginRemoveRows({}, at, at);
        m_shown.erase(pos);
        endRemoveRows();
    } else if (now) {
        beginInsertRows({}, at, at);
        m_shown.insert(pos, row);
        endInsertRows();
    }
}

void RosterModel::onInserted(int row)
{
    if (!m_open)
        return;
    auto pos = std::lower_bound(m_shown.begin(), m_shown.end(), row);
    // Rows from the new one on have moved up by one in the roster: with 2, 5, 7 shown and a row
    // inserted at 5, the list becomes 2, 6, 8, and then 2, 5, 6, 8 if the new row passes the
    // filter. This happens even when it does not pass.
    for (auto it = pos; it != m_shown.end(); ++it)
        ++*it;
    if (shows(row)) {
        const int at = int(pos - m_shown.begin());
        beginInsertRows({}, at, at);
        m_shown.insert(pos, row);
        endInsertRows();
    }
}

// The reverse of onInserted(): with 2, 5, 7 shown, removing row 5 leaves 2, 6. If row 4 goes
// instead, nothing leaves the list, but it becomes 2, 4, 6.
void RosterModel::onRemoved(int row)
{
    if (!m_open)
        return;
    auto pos = std::lower_bound(m_shown.begin(), m_shown.end(), row);
    const bool was = pos != m_shown.end() && *pos == row;
    if (was) {
        const int at = int(pos - m_shown.begin());
        beginRemoveRows({}, at, at);
        // erase() returns the place of the next entry, from which the numbers must come down by
        // one.
        pos = m_shown.erase(pos);
        for (auto it = pos; it != m_shown.end(); ++it)
            --*it;
        endRemoveRows();
    } else {
        for (auto it = pos; it != m_shown.end(); ++it)
            --*it;
    }
}

int RosterModel::sourceRow(int shownRow) const
{
    return shownRow >= 0 && shownRow < int(m_shown.size()) ? m_shown[shownRow] : -1;
}

// Gives -1 both for an unknown card and for a member the filter hides.
int RosterModel::shownRowOf(const QString &card) const
{
    const int row = m_roster.find(card);
    const auto pos = std::lower_bound(m_shown.begin(), m_shown.end(), row);
    return row >= 0 && pos != m_shown.end() && *pos == row ? int(pos - m_shown.begin()) : -1;
}

// The model's own titles come first; a column with a title of its own can still be reached by its
// name in the table.
std::optional<roster::Field> RosterModel::fieldNamed(const QString &column) const
{
    for (const Column &c : m_columns)
        if (c.title == column)
            return c.field;
    return roster::fieldOf(column);
}

QString RosterModel::text(int shownRow, const QString &column) const
{
    const int row = sourceRow(shownRow);
    const auto f = fieldNamed(column);
    return row >= 0 && f ? m_roster.display(row, *f) : QString();
}

QVariant RosterModel::value(int shownRow, const QString &column) const
{
    const int row = sourceRow(shownRow);
    const auto f = fieldNamed(column);
    return row >= 0 && f ? m_roster.value(row, *f) : QVariant();
}

QString RosterModel::columnTitle(int c) const
{
    const Column &col = m_columns.at(c);
    return col.title.isEmpty() ? roster::columnName(col.field) : col.title;
}

// A table has no children, so only the invalid parent, the table itself, has rows.
int RosterModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_shown.size()); }

int RosterModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_columns.size()); }

QVariant RosterModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_shown.size()))
        return {};
    const int row = m_shown[index.row()];
    const roster::Field f = m_columns.at(index.column()).field;
    if (role == Qt::DisplayRole)
        return m_roster.display(row, f);
    if (role == Qt::EditRole)
        return m_roster.value(row, f);
    return {};
}

QVariant RosterModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Horizontal && section >= 0 && section < m_columns.size()) {
        if (role == Qt::DisplayRole)
            return columnTitle(section);
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
    }
    return QAbstractTableModel::headerData(section, o, role);
}

// ---- tree model ------------------------------------------------------------

ReferralTreeModel::ReferralTreeModel(MemberRoster &roster, QObject *parent)
    : QAbstractItemModel(parent), m_roster(roster)
{
    // Nodes name roster rows: a row added or removed renumbers them. A tree
    // nobody has asked for yet is not built.
    for (auto sig : {&MemberRoster::inserted, &MemberRoster::removed})
        connect(&roster, sig, this, [this] {
            if (m_built)
                rebuild();
        });
    connect(&roster, &MemberRoster::reset, this, [this] {
        if (m_built)
            rebuild();
    });
    connect(&roster, &MemberRoster::changed, this, [this](int row) {
        if (!m_built)
            return;
        // A changed introducer moves the member: build again; a changed name repaints.
        const int node = row < int(m_tree.nodeOfRow.size()) ? m_tree.nodeOfRow[row] : -1;
        // Row of the present parent, or -1 when the member hangs directly under the root.
        const int parentRow = node > 0 ? m_tree.member[m_tree.parent[node]] : -1;
        const QString intro = m_roster.string(row, roster::Field::Introducer);
        // Under the root, an empty or unknown introducer means nothing has moved. A member who is
        // there because he names the walk-in card or himself does not pass this test, so the tree
        // is rebuilt and he lands under the root again.
        const bool sameParent = parentRow >= 0 ? m_roster.text(parentRow, roster::Field::Card) == intro
                                               : (intro.isEmpty() || m_roster.find(intro) < 0);
        if (node < 0 || !sameParent) {
            rebuild();
        } else {
            const QModelIndex i = indexOfNode(node);
            emit dataChanged(i, i);
        }
    });
    m_tree = roster::buildTree(m_roster);  // the root alone until the roster is read
}

// Uses the roster as it stands and does not load it. From the first call on, m_built makes the
// model follow the roster's signals.
void ReferralTreeModel::rebuild()
{
    beginResetModel();
    m_tree = roster::buildTree(m_roster);
    m_built = true;
    endResetModel();
}

// The index carries the node number as its internal id, which the other methods use to look things
// up in m_tree. It means nothing after the next rebuild.
QModelIndex ReferralTreeModel::indexOfNode(int node) const
{
    if (node < 0 || node >= m_tree.nodeCount())
        return {};
    return createIndex(m_tree.rowInParent[node], 0, quintptr(node));
}

QModelIndex ReferralTreeModel::rootIndex() const { return indexOfNode(0); }

QModelIndex ReferralTreeModel::indexOfCard(const QString &card) const
{
    const int row = m_roster.find(card);
    // A tree that has not been built yet can be shorter than the roster. The walk-in card has node
    // -1, for which indexOfNode() gives an invalid index.
    if (row < 0 || row >= int(m_tree.nodeOfRow.size()))
        return {};
    return indexOfNode(m_tree.nodeOfRow[row]);
}

QString ReferralTreeModel::cardOf(const QModelIndex &index) const
{
    if (!index.isValid())
        return {};
    const int m = m_tree.member[index.internalId()];
    return m < 0 ? QString() : m_roster.string(m, roster::Field::Card);
}

QModelIndex ReferralTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    // The invalid index has exactly one child, the root node, so "所有会员" shows as a visible line.
    if (!parent.isValid())
        return row == 0 ? rootIndex() : QModelIndex();
    const int node = int(parent.internalId());
    if (row >= m_tree.childCount(node))
        return {};
    return createIndex(row, 0, quintptr(m_tree.child(node, row)));
}

QModelIndex ReferralTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    // The root's parent is -1, which comes out as the invalid index and so ends the way up.
    return indexOfNode(m_tree.parent[child.internalId()]);
}

int ReferralTreeModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return 1;
    return m_tree.childCount(int(parent.internalId()));
}

int ReferralTreeModel::columnCount(const QModelIndex &) const { return 1; }

QVariant ReferralTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const int m = m_tree.member[index.internalId()];
    if (role == Qt::DisplayRole) {
        if (m < 0)
            return QStringLiteral("所有会员");
        return m_roster.string(m, roster::Field::Card) + QLatin1Char(':') + m_roster.string(m, roster::Field::Name);
    }
    // The bare card number for code that handles a selection; the root gives an empty string.
    if (role == Qt::UserRole)
        return m < 0 ? QString() : m_roster.string(m, roster::Field::Card);
    return {};
}
