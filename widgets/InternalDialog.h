#pragma once

#include "widgets/DialogFrame.h"

#include <QRect>
#include <QStringList>

// The same frame as BaseDialog in a window of exactly the requested size, centred on the
// screen, without overlay. Subclasses handle buttonClicked themselves.
class InternalDialog : public DialogFrame
{
    Q_OBJECT
public:
    InternalDialog(QString title, QStringList buttons, QWidget* parent = nullptr);

    // Gives the window w x h pixels, centred on the primary screen's available area.
    void setSize(int w, int h);

    // The window's place for a size on a screen with the given available size.
    static QRect placement(const QSize& available, int w, int h);

protected:
    void initContentView(const QString& title, const QStringList& buttons);
};
