#pragma once

#include <QFont>
#include <QPushButton>
#include <QString>
#include <QStringList>

class QLabel;
class QSizePolicyWidget;

// One button of the category selector: the category's icon, its name and an arrow; when checked
// it shows the category's coloured background and a highlighted arrow.
class CatalogItem : public QPushButton
{
    Q_OBJECT
public:
    CatalogItem(int id, QString iconPath, QString checkedBackgroundPath, QWidget* parent);

    // The sizes of the parts for a button of that width.
    struct Scale
    {
        int icon;
        int labelWidth;
        int fontSize;
        QSize arrow;
    };
    static Scale scaleFor(int width);
    // The largest pixel size, from `largest` down to a least size, at which every name, wrapped
    // at its word breaks, fits the area in the font.
    static int fittingPixelSize(const QStringList& names, QFont font, const QSize& area, int largest);

    // The names the label's font is fitted to: those of the whole column, so that all buttons
    // of a column write in one size.
    void setFitNames(const QStringList& names);
    // The height of the column's lowest button, to which the names are fitted where it is less
    // than the button's own: the column's layout gives buttons heights a pixel apart, and where
    // the names' lines fill the height they would be written in two sizes.
    void setFitHeight(int height);

    using QPushButton::setChecked;
    void setChecked(bool checked, bool emitSignal);
    void updateFontSize(QFont& font);

    int id() const { return m_id; }

    // Shared by every button; set from the interface font by the first one.
    static QFont s_defaultFont;

    QPushButton* m_pArrowButton;
    QLabel* m_pLabel;
    QSizePolicyWidget* m_pIconHolder;

signals:
    void buttonClicked(bool checked);

public slots:
    void onButtonClicked(bool checked = false);
    void onArrowButtonClicked(bool checked = false);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyScale();

    int m_id;
    QString m_iconPath;
    QString m_checkedBackgroundPath;
    QStringList m_fitNames;
    int m_fitHeight = 0;
};
