#pragma once

#include "app/LanguageListener.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

namespace scratch {

// Menu name -> item values; rebuilds the menu tables on every language change.
class MenuDataMap_t : public QMap<QString, QStringList>, public LanguageListener
{
public:
    ~MenuDataMap_t() override;
    void languageChanged(LanguageChanger* changer) override;
};

// The drop-down menus of block arguments: per menu name the item values (the texts arguments
// hold and files store) and their display labels in the interface language, in the same order.
class BlockMenus : public QObject
{
    Q_OBJECT
public:
    static void initialize();

    static QString translateMenu(QString menuName, QString value);
    static bool canTranslate(QString menuName, QString value);
    static int menuItemIndex(QString menuName, QString value);

    static void addMenu(QString menuName, const QStringList& values);
    static void addTranslation(QString menuName, const QStringList& labels);

    static MenuDataMap_t m_menusData;
    static QMap<QString, QStringList> m_translation;

private:
    static void insertMenu(const QString& menuName, const QStringList& values, bool translate);
};

} // namespace scratch
