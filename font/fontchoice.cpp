#include "font/fontchoice.h"

#include <QFontDatabase>
#include <QFontMetricsF>

#include <algorithm>
#include <array>

namespace kvt::font {

namespace {

constexpr char kMsSansSerif[] = "MS Sans Serif";

// In order of preference: the one with the tightest line spacing first, so that multi-line help
// texts fit their boxes.
constexpr std::array<const char *, 7> kFamilies = {
    kMsSansSerif, "Microsoft Sans Serif", "Arial", "Liberation Sans", "Arimo",
    "Helvetica",  "Nimbus Sans"};

// Captions and help lines of both windows, and their width and line spacing in ems in Liberation
// Sans, whose metrics are Arial's (and so close to MS Sans Serif's that the layout fits them).
constexpr char kReferenceText[] =
    "Number of Units on Network, Reset and Cal Unit Number, Clear Recv'd Data, Alarm Status, "
    "check the Comms port setting in the box to the right is correct.";
constexpr qreal kStandInWidthEm = 68.16357;
constexpr qreal kStandInLineEm = 1.14990;

bool lists(const QStringList &installed, const QString &family)
{
    const QString withFoundry = family + QStringLiteral(" [");
    for (const QString &name : installed) {
        if (name.compare(family, Qt::CaseInsensitive) == 0 ||
            name.startsWith(withFoundry, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

QString msSansSerifFamily(const QStringList &installed)
{
    for (const char *family : kFamilies) {
        if (lists(installed, QLatin1String(family)))
            return QLatin1String(family);
    }
    return {};
}

qreal fallbackScale(const QFont &font)
{
    // Measured large, where hinting rounds nothing away.
    constexpr int kPixels = 2048;
    QFont large(font);
    large.setPixelSize(kPixels);
    const QFontMetricsF metrics(large);
    const qreal width = metrics.horizontalAdvance(QLatin1String(kReferenceText)) / kPixels;
    const qreal line = metrics.lineSpacing() / kPixels;
    if (width <= 0 || line <= 0)
        return 1.0;
    // Arial's own metric clones measure within rounding of the reference: drawn at their size.
    constexpr qreal kSameMetrics = 0.999;
    const qreal scale = std::min({qreal(1.0), kStandInWidthEm / width, kStandInLineEm / line});
    return scale >= kSameMetrics ? 1.0 : scale;
}

QFont msSansSerif(qreal points)
{
    static const QString family = msSansSerifFamily(QFontDatabase::families());
    QFont font(family.isEmpty() ? QLatin1String(kMsSansSerif) : family);
    font.setStyleHint(QFont::SansSerif);
    // A name promises nothing of the face drawn under it: a font configuration may put any face
    // behind any family (Nimbus Sans runs wider than Arial and draws its lines apart). The face
    // actually drawn is measured, whichever it is.
    static const qreal scale = fallbackScale(font);
    font.setPointSizeF(points * scale);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    return font;
}

} // namespace kvt::font
