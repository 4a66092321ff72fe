#include "font/fontchoice.h"

#include <QFontDatabase>
#include <QFontMetricsF>

#include <algorithm>
#include <array>

namespace kvt {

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
    return std::min({qreal(1.0), kStandInWidthEm / width, kStandInLineEm / line});
}

QFont msSansSerif(qreal points)
{
    static const QString family = msSansSerifFamily(QFontDatabase::families());
    QFont font(family.isEmpty() ? QLatin1String(kMsSansSerif) : family);
    font.setStyleHint(QFont::SansSerif);
    if (family.isEmpty()) {
        static const qreal scale = fallbackScale(font);
        points *= scale;
    }
    font.setPointSizeF(points);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    return font;
}

} // namespace kvt
