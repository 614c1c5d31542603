#pragma once

#include <QObject>
#include <QString>

class QEvent;
class QWidget;

// Qt decodes the picture of every state a style sheet names (hover, pressed, checked) as soon as
// it polishes the widget, shown or not, drawn in that state or never. A widget given its sheet
// here starts with the rules it shows at rest; the whole sheet takes their place the first time
// another state can be drawn: the pointer enters the widget, a mouse button, a key or a shortcut
// presses it, or (a button) it is checked. States that change without any of these (disabled)
// belong in the resting rules.
class DeferredStyleSheet : public QObject
{
    Q_OBJECT
public:
    static void apply(QWidget* widget, const QString& resting, const QString& whole);
    // The whole sheet of the widget, taken yet or not.
    static QString wholeSheet(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DeferredStyleSheet(QWidget* widget, const QString& whole);
    void takeWholeSheet();

    QWidget* m_widget;
    QString m_whole;
    bool m_taken = false;
};
