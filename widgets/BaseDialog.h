#pragma once

#include "widgets/DialogFrame.h"

#include <QStringList>

// The framed dialog over the whole available screen: a faint overlay carries the frame in the
// middle of a 3 x 3 grid. Subclasses fill m_pContentWidget and handle buttonClicked themselves.
class BaseDialog : public DialogFrame
{
    Q_OBJECT
public:
    BaseDialog(QString title, QStringList buttons, QWidget* parent = nullptr);

    // Gives the frame about w x h pixels in the middle of the screen.
    void setSize(int w, int h);

protected:
    void initContentView(const QString& title, const QStringList& buttons);

    QWidget* m_pInfoBackground = nullptr;
};
