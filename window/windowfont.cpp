#include "window/windowfont.h"

#include <QApplication>
#include <QFontDatabase>

#include <array>

namespace kvt {

namespace {

constexpr char kMsSansSerif[] = "MS Sans Serif";

// In order of preference: the one with the tightest line spacing first, so that multi-line help
// texts fit their boxes.
constexpr std::array<const char *, 7> kFamilies = {
    kMsSansSerif, "Microsoft Sans Serif", "Arial", "Liberation Sans", "Arimo",
    "Helvetica",  "Nimbus Sans"};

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

QFont msSansSerif(qreal points)
{
    static const QString family = msSansSerifFamily(QFontDatabase::families());
    QFont font(family.isEmpty() ? QLatin1String(kMsSansSerif) : family);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    return font;
}

QFont windowFont()
{
    return msSansSerif(7.5);
}

WindowFontAsDefault::WindowFontAsDefault()
    : m_previous(QApplication::font())
{
    QApplication::setFont(windowFont());
}

WindowFontAsDefault::~WindowFontAsDefault()
{
    QApplication::setFont(m_previous);
}

} // namespace kvt
