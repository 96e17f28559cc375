/*
 * Turns dialog units into pixels: a horizontal unit is a quarter of the font's average letter
 * width, a vertical one an eighth of its height.
 */
#include "framework/qt/QtDialogUnits.h"

#include <QFontMetrics>

namespace {

// a * b / c rounded to the nearest whole number, halves away from zero.
int MultiplyDivide(int a, int b, int c)
{
    const long long product = static_cast<long long>(a) * b;
    const long long half = c / 2;
    return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

}  // namespace

CQtDialogUnits::CQtDialogUnits(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int alphabetWidth =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Averages 52 letters, rounding halves up: a width of 390 gives 15, then 16 / 2 = 8.
    m_baseX = (alphabetWidth / 26 + 1) / 2;
    m_baseY = metrics.height();
}

int CQtDialogUnits::ToPixelsX(int units) const
{
    return MultiplyDivide(units, m_baseX, 4);
}

int CQtDialogUnits::ToPixelsY(int units) const
{
    return MultiplyDivide(units, m_baseY, 8);
}
