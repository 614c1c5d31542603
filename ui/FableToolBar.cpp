/*
 * Paints the tool bar through the current style, without calling QToolBar's own paintEvent.
 */
#include "ui/FableToolBar.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionToolBar>

FableToolBar::FableToolBar(QWidget* parent)
    : QToolBar(parent)
{
}

void FableToolBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOptionToolBar option;
    initStyleOption(&option);
    const QRect handle = style()->subElementRect(QStyle::SE_ToolBarHandle, &option, this);
    if (handle.isValid()) {
        // initStyleOption set this to the whole bar; the style draws the handle within
        // option.rect, so it must be narrowed first.
        option.rect = handle;
        style()->drawPrimitive(QStyle::PE_IndicatorToolBarHandle, &option, &painter, this);
    }
}
