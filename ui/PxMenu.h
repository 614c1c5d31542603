#pragma once

#include <QDialog>

class QListWidget;
class QListWidgetItem;

// The family chooser's pop-up: a panel with the list of robot families, drawn over a
// transparent, screen-sized pop-up window.
class PxMenu : public QDialog
{
    Q_OBJECT
public:
    explicit PxMenu(QWidget* parent = nullptr);

    // Moves the panel to p (in the pop-up's own coordinates) and the list just inside it.
    void setPos(QPoint p);
    void setCurrentItem(int p_type);
    QListWidgetItem* currentItem() const;

    QWidget* panel() const { return m_pPanel; }
    QListWidget* list() const { return m_pList; }

signals:
    void menuItemPressed(QListWidgetItem* item);

public slots:
    void onItemPressed(QListWidgetItem* item);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QWidget* m_pPanel = nullptr;
    QListWidget* m_pList = nullptr;
};
