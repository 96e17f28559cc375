#pragma once

#include <QFont>

// Converts dialog units to pixels from a dialog font's metrics: a horizontal unit is a quarter of the
// font's average character width, a vertical unit an eighth of its height.
class CQtDialogUnits {
public:
    explicit CQtDialogUnits(const QFont& font);

    // Pixels for a horizontal distance in dialog units.
    int ToPixelsX(int units) const;

    // Pixels for a vertical distance in dialog units.
    int ToPixelsY(int units) const;

    // The average character width in pixels.
    int BaseX() const { return m_baseX; }

    // The character height in pixels.
    int BaseY() const { return m_baseY; }

private:
    int m_baseX;
    int m_baseY;
};
