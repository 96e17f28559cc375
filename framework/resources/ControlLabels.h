#pragma once

#include "framework/resources/DialogTemplate.h"

#include <cstddef>
#include <vector>

// Which control of a dialog template names each edit control for a screen reader.
struct CControlLabel {
    std::size_t field = 0;    // the edit control, as its index among the template's items
    std::size_t label = 0;    // the static text or group box that names it, as its index
    bool isGroupBox = false;  // true when the name is the caption of a group box around the field
};

// Finds the labels of a dialog's edit controls from where the controls stand, whatever their order in
// the template: the nearest static text on the field's row, or else the caption of the smallest group
// box around the field.
class CControlLabels {
public:
    // The label of each edit control of the template that has one, in template order.
    static std::vector<CControlLabel> Find(const CDialogTemplate& dialogTemplate);
};
