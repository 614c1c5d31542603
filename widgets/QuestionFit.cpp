#include "widgets/QuestionFit.h"

#include "widgets/ScreenFit.h"
#include "widgets/TextLines.h"

#include <QCursor>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>

void QuestionFit::fit(QMessageBox& box)
{
    // The labels QMessageBox shows its text and informative text in.
    QList<QLabel*> labels;
    for (const char* name : {"qt_msgbox_label", "qt_msgbox_informativelabel"}) {
        if (auto* label = box.findChild<QLabel*>(QLatin1String(name)))
            labels << label;
    }
    if (labels.isEmpty() || !box.layout())
        return;
    box.ensurePolished();

    // The box sizes itself on the screen under the pointer. What it takes beside its text (the
    // margins, the icon) is what its least width has more than a text of a width set.
    const QRect area = ScreenFit::availableAreaAt(QCursor::pos());
    const int probe = 2 * area.width() + 1000;
    for (QLabel* label : qAsConst(labels))
        label->setMinimumWidth(probe);
    box.layout()->invalidate();
    const int beside = box.layout()->totalMinimumSize().width() - probe;
    const int width = qMax(1, ScreenFit::questionWidth(area.width()) - qMax(0, beside));

    QStringList wrapped;
    bool cut = false;
    for (QLabel* label : qAsConst(labels)) {
        const QMargins margins = label->contentsMargins();
        const int textWidth = width - margins.left() - margins.right() - 2 * label->margin();
        bool labelCut = false;
        wrapped << TextLines::wrapped(label->text(), label->font(), textWidth, &labelCut);
        cut = cut || labelCut;
    }
    for (int i = 0; i < labels.size(); ++i) {
        QLabel* label = labels.at(i);
        // The text in lines of that width, the box as wide as it takes them.
        label->setMinimumWidth(cut ? width : 0);
        if (!cut)
            continue;
        if (label->objectName() == QLatin1String("qt_msgbox_label"))
            box.setText(wrapped.at(i));
        else
            box.setInformativeText(wrapped.at(i));
    }
}
