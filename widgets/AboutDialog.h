#pragma once

#include "widgets/BaseDialog.h"

// The about box: application icon, product name and version; closed with its close button.
class AboutDialog : public BaseDialog
{
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);
};
