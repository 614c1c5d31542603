#pragma once

#include "core/LanguageListener.h"

#include <QFont>
#include <QGraphicsObject>
#include <QPen>
#include <QString>

// The header of one category section of the block palette: its name, underlined.
class BlockCatalog : public QGraphicsObject, public LanguageListener
{
    Q_OBJECT
public:
    BlockCatalog(int id, QString name);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    void languageChanged(LanguageChanger* changer) override;

    int id() const { return m_id; }
    QString name() const { return m_name; }

private:
    QString m_name;
    int m_id;
    QFont m_font;
    QPen m_pen;
};
