/*
 * Turns a print template into one block of bytes and back. Writing builds a JSON tree of page,
 * bands and variables, compresses it and puts a header in front. Reading checks header, length and
 * checksum before it unpacks and parses, then checks values as it copies them into a new Template.
 * Enum values travel as names from tables whose order must match the enums. A bad kind, length or
 * margin raises ReportError, while an absent optional key falls back to a default.
 */
#include "platform/report/Template.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>
#include <cmath>
#include <zlib.h>

namespace qreport {

namespace {

// "QuendoRT", version (2), flags (2), length of the body (4), CRC-32 of the
// body (4); then the body: JSON in UTF-8, deflated when flag 1 is set.
constexpr char kMagic[8] = {'Q', 'u', 'e', 'n', 'd', 'o', 'R', 'T'};
// 8 + 2 + 2 + 4 + 4 bytes, so the fields sit at offsets 0, 8, 10, 12 and 16 and the body starts at
// 20.
constexpr int kHeaderSize = 20;
constexpr quint16 kDeflated = 1;
// The largest body a template may unpack to: far above any real template,
// far below what would hurt.
constexpr qsizetype kMaxBody = 32 * 1024 * 1024;

// Indexed by the enum's number, so the order must be that of BandKind: GroupHeader is 3, and so is
// "groupHeader". These names are stored in templates; after renaming one, templates already
// written with it are refused.
const char *const kBandNames[] = {"reportTitle", "pageHeader", "columnHeader", "groupHeader",
                                  "masterData",  "groupFooter", "summary",     "pageFooter"};
const char *const kObjectNames[] = {"text", "line", "rect", "picture", "barcode"};
const char *const kBarcodeNames[] = {"code128", "ean13", "ean8", "qr"};

// Finds the position of a name, which callers cast back to the enum. The comparison is
// case-sensitive, and an unknown name gives -1, which has to be checked before the cast.
template <size_t N>
int indexOf(const char *const (&names)[N], const QString &s)
{
    for (size_t i = 0; i < N; ++i)
        if (s == QLatin1String(names[i]))
            return int(i);
    return -1;
}

// Never returns, so the code after a failed check can rely on the value without an else branch.
[[noreturn]] void damaged(const QString &what)
{
    throw ReportError(QStringLiteral("报表模板已损坏：") + what);
}

QJsonArray rectOf(const ReportObject &o) { return {o.x, o.y, o.w, o.h}; }

// Two letters, horizontal then vertical: right and top give "rt". What is neither right nor
// centred is written as l, what is neither top nor bottom as m.
QString alignText(Qt::Alignment a)
{
    QString s;
    s += (a & Qt::AlignRight) ? QLatin1Char('r') : (a & Qt::AlignHCenter) ? QLatin1Char('c') : QLatin1Char('l');
    s += (a & Qt::AlignTop) ? QLatin1Char('t') : (a & Qt::AlignBottom) ? QLatin1Char('b') : QLatin1Char('m');
    return s;
}

// The reverse of alignText. A missing or unknown letter falls back to left or to the vertical
// centre, which is also the alignment of a new ReportObject.
Qt::Alignment alignFrom(const QString &s)
{
    Qt::Alignment a;
    const QChar h = s.size() > 0 ? s.at(0) : QChar(), v = s.size() > 1 ? s.at(1) : QChar();
    a |= h == QLatin1Char('r') ? Qt::AlignRight : h == QLatin1Char('c') ? Qt::AlignHCenter : Qt::AlignLeft;
    a |= v == QLatin1Char('t') ? Qt::AlignTop : v == QLatin1Char('b') ? Qt::AlignBottom : Qt::AlignVCenter;
    return a;
}

// A length read back: a finite number within a sheet of paper's reach.
double length(const QJsonValue &v, double min, double max, const char *what)
{
    // An absent key is not a double either, so a length is mandatory unless the caller tests for
    // the key first.
    if (!v.isDouble())
        damaged(QString::fromLatin1(what));
    const double d = v.toDouble();
    // NaN would slip through the two comparisons, as both are false for it. The limits themselves
    // are allowed.
    if (!std::isfinite(d) || d < min || d > max)
        damaged(QString::fromLatin1(what));
    return d;
}

// Empty strings and false flags are left out, because objectFrom reads an absent key as just that.
// A new field has to be added in both functions with the same fallback, or it is lost on the way
// back.
QJsonObject objectJson(const ReportObject &o)
{
    QJsonObject j{{"type", kObjectNames[int(o.kind)]}, {"name", o.name}, {"rect", rectOf(o)}};
    if (!o.text.isEmpty())
        j["text"] = o.text;
    // Lines, rectangles and pictures store no font or alignment, so these come back as the
    // defaults.
    if (o.kind == ObjectKind::Text || o.kind == ObjectKind::Barcode) {
        QJsonObject f{{"size", o.font.size}};
        if (!o.font.family.isEmpty())
            f["family"] = o.font.family;
        if (o.font.bold)
            f["bold"] = true;
        if (o.font.italic)
            f["italic"] = true;
        if (o.font.underline)
            f["underline"] = true;
        j["font"] = f;
        j["align"] = alignText(o.align);
    }
    if (o.frame)
        j["frame"] = o.frame;
    // Written even when 0, because an absent key reads back as 0.2.
    j["frameWidth"] = o.frameWidth;
    if (o.wordWrap)
        j["wrap"] = true;
    if (o.stretch)
        j["stretch"] = true;
    if (o.fit)
        j["fit"] = true;
    if (!o.format.isEmpty())
        j["format"] = o.format;
    if (o.kind == ObjectKind::Barcode) {
        j["barcode"] = kBarcodeNames[int(o.barcode)];
        // Written even when false, because an absent key reads back as true; keepAspect below
        // works the same way.
        j["showText"] = o.showText;
    }
    if (o.kind == ObjectKind::Picture) {
        // JSON holds no raw bytes, so the picture goes in as Base64, 4 characters for every 3
        // bytes.
        if (!o.picture.isEmpty())
            j["picture"] = QString::fromLatin1(o.picture.toBase64());
        j["keepAspect"] = o.keepAspect;
    }
    return j;
}

// Kind, rectangle and, for a barcode, its type must be present and valid. The rest may be absent,
// but a font size or frame width that is given must still lie in its range.
ReportObject objectFrom(const QJsonValue &v)
{
    if (!v.isObject())
        damaged(QStringLiteral("对象"));
    const QJsonObject j = v.toObject();
    ReportObject o;
    const int kind = indexOf(kObjectNames, j["type"].toString());
    if (kind < 0)
        damaged(QStringLiteral("对象类型“%1”").arg(j["type"].toString()));
    o.kind = ObjectKind(kind);
    o.name = j["name"].toString();
    const QJsonArray r = j["rect"].toArray();
    if (r.size() != 4)
        damaged(QStringLiteral("对象位置"));
    // Positions and sizes alike may be negative, down to -2000.
    o.x = length(r[0], -2000, 2000, "x");
    o.y = length(r[1], -2000, 2000, "y");
    o.w = length(r[2], -2000, 2000, "w");
    o.h = length(r[3], -2000, 2000, "h");
    o.text = j["text"].toString();
    const QJsonObject f = j["font"].toObject();
    o.font.family = f["family"].toString();
    o.font.size = f.contains("size") ? length(f["size"], 1, 500, "font size") : 10;
    o.font.bold = f["bold"].toBool();
    o.font.italic = f["italic"].toBool();
    o.font.underline = f["underline"].toBool();
    o.align = alignFrom(j["align"].toString());
    // Keeps only the four side bits: 19 becomes 3, which is left and top.
    o.frame = j["frame"].toInt() & FrameAll;
    o.frameWidth = j.contains("frameWidth") ? length(j["frameWidth"], 0, 20, "frame width") : 0.2;
    o.wordWrap = j["wrap"].toBool();
    o.stretch = j["stretch"].toBool();
    o.fit = j["fit"].toBool();
    o.format = j["format"].toString();
    if (o.kind == ObjectKind::Barcode) {
        const int b = indexOf(kBarcodeNames, j["barcode"].toString());
        if (b < 0)
            damaged(QStringLiteral("条码类型“%1”").arg(j["barcode"].toString()));
        o.barcode = BarcodeKind(b);
        o.showText = j["showText"].toBool(true);
    }
    if (o.kind == ObjectKind::Picture) {
        o.picture = QByteArray::fromBase64(j["picture"].toString().toLatin1());
        o.keepAspect = j["keepAspect"].toBool(true);
    }
    return o;
}

} // namespace

QString bandKindName(BandKind k) { return QString::fromLatin1(kBandNames[int(k)]); }

QString bandCaption(BandKind k)
{
    // In the order of BandKind, whose number is the index; a new kind needs an entry here as well
    // as in kBandNames.
    static const char *const captions[] = {"报表标题", "页眉", "列标题", "分组头", "主数据", "分组尾", "报表合计", "页脚"};
    return QString::fromUtf8(captions[int(k)]);
}

QString barcodeKindName(BarcodeKind k)
{
    // Not the names stored in templates, which are in kBarcodeNames, but in the same order.
    static const char *const names[] = {"Code 128", "EAN-13", "EAN-8", "QR"};
    return QString::fromLatin1(names[int(k)]);
}

// Relies on the order in which BandKind is declared, so moving an enumerator changes this order
// and the table indexes together.
int bandOrder(BandKind k) { return int(k); }

// The pointer goes into the bands list, so it holds only until that list is changed or the
// template is destroyed.
const Band *Template::band(BandKind kind) const
{
    for (const Band &b : bands)
        if (b.kind == kind)
            return &b;
    return nullptr;
}

const Variable *Template::variable(const QString &name) const
{
    // fromBytes keeps duplicate names; where two are equal or differ only in case, the first one
    // wins.
    for (const Variable &v : variables)
        if (v.name.compare(name, Qt::CaseInsensitive) == 0)
            return &v;
    return nullptr;
}

QByteArray Template::toBytes() const
{
    const PageSetup &pg = page;
    // Margins are stored without names as left, top, right, bottom, and fromBytes reads them by
    // position.
    QJsonObject pageJson{{"width", pg.width}, {"height", pg.height}, {"landscape", pg.landscape},
                         {"margins", QJsonArray{pg.left, pg.top, pg.right, pg.bottom}}};
    QJsonArray bandsJson;
    for (const Band &b : bands) {
        QJsonArray objects;
        for (const ReportObject &o : b.objects)
            objects.append(objectJson(o));
        QJsonObject bj{{"kind", kBandNames[int(b.kind)]}, {"height", b.height}, {"objects", objects}};
        if (!b.group.isEmpty())
            bj["group"] = b.group;
        if (b.fitColumns)
            bj["fitColumns"] = true;
        bandsJson.append(bj);
    }
    QJsonArray vars;
    for (const Variable &v : variables)
        vars.append(QJsonObject{{"name", v.name}, {"value", v.value}});
    const QJsonObject root{{"page", pageJson}, {"bands", bandsJson}, {"variables", vars}};
    // qCompress puts the unpacked length in front as four big-endian bytes, which fromBytes tests
    // before unpacking.
    const QByteArray body = qCompress(QJsonDocument(root).toJson(QJsonDocument::Compact), 9);
    QByteArray out(kHeaderSize, '\0');
    memcpy(out.data(), kMagic, 8);
    qToLittleEndian<quint16>(quint16(kVersion), out.data() + 8);
    qToLittleEndian<quint16>(kDeflated, out.data() + 10);
    // Size and checksum describe the compressed body, so fromBytes can check both before it
    // unpacks anything.
    qToLittleEndian<quint32>(quint32(body.size()), out.data() + 12);
    qToLittleEndian<quint32>(quint32(crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size()))),
                             out.data() + 16);
    return out + body;
}

// Looks at the first 8 bytes only; true says nothing about the version, the length or the
// contents.
bool Template::looksLikeTemplate(const QByteArray &bytes)
{
    return bytes.size() >= 8 && memcmp(bytes.constData(), kMagic, 8) == 0;
}

Template Template::fromBytes(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        throw ReportError(QStringLiteral("报表模板是空的"));
    if (!looksLikeTemplate(bytes))
        throw ReportError(QStringLiteral("不是本系统的报表模板（旧版报表文件不能读取）"));
    // A file of 8 to 19 bytes can pass the test above, but the reads below need all 20 bytes of
    // the header.
    if (bytes.size() < kHeaderSize)
        throw ReportError(QStringLiteral("报表模板不完整"));
    const quint16 version = qFromLittleEndian<quint16>(bytes.constData() + 8);
    const quint16 flags = qFromLittleEndian<quint16>(bytes.constData() + 10);
    const quint32 size = qFromLittleEndian<quint32>(bytes.constData() + 12);
    const quint32 crc = qFromLittleEndian<quint32>(bytes.constData() + 16);
    if (version == 0 || version > kVersion)
        throw ReportError(QStringLiteral("报表模板的版本（%1）比本程序新，请升级程序").arg(version));
    // Too few bytes count as cut short, too many as damaged. A file of 100 bytes has 80 of body: a
    // stated size of 90 is reported as incomplete, one of 70 as a wrong length.
    if (qsizetype(size) > bytes.size() - kHeaderSize)
        throw ReportError(QStringLiteral("报表模板不完整"));
    if (qsizetype(size) < bytes.size() - kHeaderSize || size > kMaxBody)
        damaged(QStringLiteral("长度不符"));
    QByteArray body = bytes.mid(kHeaderSize);
    if (crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size())) != crc)
        damaged(QStringLiteral("校验和不符"));
    // Without the flag the body is parsed as plain JSON just as it stands.
    if (flags & kDeflated) {
        // qUncompress allocates the size the first four bytes claim
        if (body.size() < 4 || qFromBigEndian<quint32>(body.constData()) > quint32(kMaxBody))
            damaged(QStringLiteral("压缩数据"));
        body = qUncompress(body);
        // An empty result is how qUncompress reports data it cannot unpack.
        if (body.isEmpty())
            damaged(QStringLiteral("压缩数据"));
    }
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        damaged(QStringLiteral("内容"));
    const QJsonObject root = doc.object();
    // Filled locally and returned at the end, so a throw midway leaves the caller with nothing
    // half read.
    Template t;
    const QJsonObject page = root["page"].toObject();
    t.page.width = length(page["width"], 20, 2000, "page width");
    t.page.height = length(page["height"], 20, 2000, "page height");
    t.page.landscape = page["landscape"].toBool();
    const QJsonArray m = page["margins"].toArray();
    if (m.size() != 4)
        damaged(QStringLiteral("页边距"));
    t.page.left = length(m[0], 0, 500, "margin");
    t.page.top = length(m[1], 0, 500, "margin");
    t.page.right = length(m[2], 0, 500, "margin");
    t.page.bottom = length(m[3], 0, 500, "margin");
    // At least 10 mm must remain between the margins each way: 210 wide with margins of 10 and 10
    // leaves 190. The landscape flag plays no part, as width and height are already turned.
    if (t.page.width - t.page.left - t.page.right < 10 || t.page.height - t.page.top - t.page.bottom < 10)
        damaged(QStringLiteral("页边距"));
    // An absent list gives a template without bands. An element that is not an object turns into
    // an empty one and then fails on its kind.
    for (const QJsonValue &bv : root["bands"].toArray()) {
        const QJsonObject bj = bv.toObject();
        Band b;
        const int kind = indexOf(kBandNames, bj["kind"].toString());
        if (kind < 0)
            damaged(QStringLiteral("区域类型“%1”").arg(bj["kind"].toString()));
        b.kind = BandKind(kind);
        b.height = length(bj["height"], 0, 2000, "band height");
        b.group = bj["group"].toString();
        b.fitColumns = bj["fitColumns"].toBool();
        for (const QJsonValue &ov : bj["objects"].toArray())
            b.objects.append(objectFrom(ov));
        t.bands.append(b);
    }
    for (const QJsonValue &vv : root["variables"].toArray()) {
        const QJsonObject vj = vv.toObject();
        // A value may be empty but a name may not, since variable() finds entries by name.
        if (vj["name"].toString().isEmpty())
            damaged(QStringLiteral("变量"));
        t.variables.append({vj["name"].toString(), vj["value"].toString()});
    }
    return t;
}

} // namespace qreport
