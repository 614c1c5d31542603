#pragma once

#include "core/LanguageListener.h"

#include <QList>
#include <QStringList>
#include <QVector>
#include <QWidget>

class CatalogItem;

// The column of category buttons beside the block palette. A click or a wheel turn selects a
// category and asks the palette to scroll to it; when the palette reports the category at its
// top, the column follows without reporting back. It works with section indexes, so the same
// five buttons serve every robot family; a palette without robot categories shows only the
// buttons of the sections it has.
class CatalogSelector : public QWidget, public LanguageListener
{
    Q_OBJECT
public:
    explicit CatalogSelector(QWidget* parent);

    void Initialize();
    void setSelected(CatalogItem* item, bool emitSignal);
    void languageChanged(LanguageChanger* changer) override;

    // For each button, the index of the palette section it stands for, or -1 where the palette
    // has none: a robot button stands for its family's category at the same place (211 or 221
    // for 201), every other button for its own category.
    static QVector<int> sectionsOf(const QVector<int>& paletteCategories);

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
    // Shows the buttons of the sections that the model's palette holds.
    void onProjectTypeChanged(int p_type);

protected:
    void wheelEvent(QWheelEvent* e) override;
    void resizeEvent(QResizeEvent* event) override;
    // A button's new size may change the column's least height.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Gives every button the column's names, to which the buttons fit their font.
    void fitNames();
    // Gives every button the least height of the shown ones, to which they all fit their names.
    void fitHeights();
    void showSectionsOf(int projectType);
    int sectionOf(CatalogItem* item) const;
    CatalogItem* itemOfSection(int section) const;

    QWidget* m_pBackground = nullptr;
    QList<CatalogItem*> m_items;
    CatalogItem* m_pSelectedItem = nullptr;
    // Per button, the palette section it scrolls to; -1 for a hidden button.
    QVector<int> m_sections;
};
