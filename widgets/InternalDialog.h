#pragma once

#include "widgets/DialogFrame.h"

#include <QRect>
#include <QStringList>

// The same frame as BaseDialog in a window of the requested size (cut to the screen's available
// area where that is smaller), centred on the screen, without overlay. Subclasses handle
// buttonClicked themselves.
class InternalDialog : public DialogFrame
{
    Q_OBJECT
public:
    InternalDialog(QString title, QStringList buttons, QWidget* parent = nullptr);

    // Gives the window w x h pixels, no more than the primary screen's available area, centred
    // in that area.
    void setSize(int w, int h);

protected:
    void initContentView(const QString& title, const QStringList& buttons);
};
