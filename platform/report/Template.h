#pragma once
// A print template: the page, the bands with their objects, and the variables
// the template declares. Stored in XTReport.Report and in ".frf" files as the
// bytes of toBytes(); docs/report-format.md describes the format. Lengths are
// millimetres; an object's position is relative to its band.
#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>
#include <stdexcept>

namespace qreport {

// A template or a report that cannot be used: the message for the operator.
class ReportError : public std::runtime_error {
public:
    explicit ReportError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

enum class BandKind {
    ReportTitle,
    PageHeader,
    ColumnHeader,
    GroupHeader,
    MasterData,
    GroupFooter,
    Summary,
    PageFooter,
};

enum class ObjectKind { Text, Line, Rect, Picture, Barcode };
enum class BarcodeKind { Code128, Ean13, Ean8, QrCode };

// Sides of a frame.
enum FrameSide { FrameLeft = 1, FrameTop = 2, FrameRight = 4, FrameBottom = 8, FrameAll = 15 };

struct FontSpec {
    QString family; // empty: the system's Chinese sans font
    double size = 10; // points
    bool bold = false, italic = false, underline = false;
    bool operator==(const FontSpec &) const = default;
};

struct ReportObject {
    ObjectKind kind = ObjectKind::Text;
    QString name;          // "Memo1": named in error messages
    double x = 0, y = 0, w = 30, h = 6;
    // Text: literal text with expressions in brackets ("第[PAGE#]页").
    // Barcode: the expression of its data ("[BarCode]").
    // Picture: a blob field ("[Photo]") or empty for the embedded picture.
    QString text;
    FontSpec font;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    int frame = 0;          // FrameSide bits (Rect: ignored, always all sides)
    double frameWidth = 0.2; // mm; also the width of a line
    bool wordWrap = false;
    bool stretch = false;   // the band grows to hold the whole text
    // Text: never cut: the text wraps to a second line, then its font shrinks
    // (to 6 points at the least), then it takes more lines; the band grows.
    bool fit = false;
    QString format;         // display format of numbers and dates ("0.00", "yyyy-MM-dd")
    BarcodeKind barcode = BarcodeKind::Code128;
    bool showText = true;   // barcode: human-readable text below the bars
    QByteArray picture;     // embedded picture (PNG or JPEG bytes)
    bool keepAspect = true;
    bool operator==(const ReportObject &) const = default;
};

struct Band {
    BandKind kind = BandKind::MasterData;
    double height = 8;
    QString group; // group header and footer: the group expression ("[ClientName]")
    QList<ReportObject> objects;
    // Master data: the widths of its text columns (and of the column header's
    // and summary's objects at the same places) come from what they print,
    // within the page's width.
    bool fitColumns = false;
    bool operator==(const Band &) const = default;
};

struct PageSetup {
    double width = 210, height = 297; // as printed (landscape already turned)
    bool landscape = false;
    double left = 10, top = 10, right = 10, bottom = 10;
    bool operator==(const PageSetup &) const = default;
};

struct Variable {
    QString name;
    QString value; // an expression: 'text', a number, a field ...
    bool operator==(const Variable &) const = default;
};

struct Template {
    static constexpr int kVersion = 1;

    PageSetup page;
    QList<Band> bands;
    QList<Variable> variables;
    bool operator==(const Template &) const = default;

    // The first band of a kind (null when none).
    const Band *band(BandKind kind) const;
    const Variable *variable(const QString &name) const; // case-insensitive
    bool isEmpty() const { return bands.isEmpty(); }

    QByteArray toBytes() const;
    // Throws ReportError naming what is wrong: not our format, a later version,
    // cut short, damaged.
    static Template fromBytes(const QByteArray &bytes);
    // True when the bytes begin like a template of ours.
    static bool looksLikeTemplate(const QByteArray &bytes);
};

QString bandKindName(BandKind k);
QString bandCaption(BandKind k); // the operator's word ("主数据")
QString barcodeKindName(BarcodeKind k);
// The order bands are printed in (and listed in the designer).
int bandOrder(BandKind k);

} // namespace qreport
