#pragma once
// AdaptiveRow: a labelled row whose control has a wide and a narrow form (segments and a pop-up,
// rates with and without their unit): the label and the wide form on one line while they fit,
// else the label above the wide form, else the label above the narrow form. A row that keeps its
// control whole at its natural width would never let such a control take its narrow form.
#include <QString>

#include "app/kit/FirstThatFits.h"

namespace cobaltine {

class AdaptiveRow : public FirstThatFits {
  public:
    AdaptiveRow(const QString& label, QWidget* wide, QWidget* narrow, QWidget* parent = nullptr);
};

}  // namespace cobaltine
