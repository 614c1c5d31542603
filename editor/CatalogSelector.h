#pragma once

#include "core/LanguageListener.h"

#include <QList>
#include <QStringList>
#include <QWidget>

class CatalogItem;

// The column of category buttons beside the block palette. A click or a wheel turn selects a
// category and asks the palette to scroll to it; when the palette reports the category at its
// top, the column follows without reporting back. It works with section indexes, so the same
// five buttons serve every robot family.
class CatalogSelector : public QWidget, public LanguageListener
{
    Q_OBJECT
public:
    explicit CatalogSelector(QWidget* parent);

    void Initialize();
    void setSelected(CatalogItem* item, bool emitSignal);
    void languageChanged(LanguageChanger* changer) override;

    void updateFontSize();
    void getCatalogNames(QStringList& names);
    int getTextMaxWidth(QFont& font, QStringList& texts);

    const QList<CatalogItem*>& items() const { return m_items; }
    CatalogItem* selectedItem() const { return m_pSelectedItem; }

signals:
    void selectedItemChanged(int p_Index);

public slots:
    void onButtonClicked(bool checked = false);
    void onCurrentCatChanged(int p_Index);

protected:
    void wheelEvent(QWheelEvent* e) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Gives every button the column's names, to which the buttons fit their font.
    void fitNames();

    QWidget* m_pBackground = nullptr;
    QList<CatalogItem*> m_items;
    CatalogItem* m_pSelectedItem = nullptr;
};
