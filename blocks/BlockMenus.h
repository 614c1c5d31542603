#pragma once

#include "core/LanguageListener.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class Block;
class BlockArg;
class Menu;
class MenuItem;
class QGraphicsSceneMouseEvent;
class Scratch;
class ScriptCanvas;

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
// An object of the class is one menu request: it opens the context menu of a block or the
// drop-down of an argument slot on the block's canvas and turns the choice into an undo step.
// It lives as long as the menu it opened.
class BlockMenus : public QObject
{
    Q_OBJECT
public:
    using ChoiceHandler = std::function<void(Menu*, MenuItem*)>;

    // The one entry point of block context menus (empty menu name, no slot) and slot drop-downs.
    static void BlockMenuHandler(QGraphicsSceneMouseEvent* event, Block* block, BlockArg* blockArg, QString menuName);

    BlockMenus(Block* block, BlockArg* blockArg);
    ~BlockMenus() override;

    void genericBlockMenu(QGraphicsSceneMouseEvent* event);
    void addGenericBlockItems(Menu* menu);

    // The menus with fixed items.
    void booleanSensorMenu(QGraphicsSceneMouseEvent* event);
    void dirMenu(QGraphicsSceneMouseEvent* event);
    void keyMenu(QGraphicsSceneMouseEvent* event);
    void listItem(QGraphicsSceneMouseEvent* event, bool forDelete);
    void mathOpMenu(QGraphicsSceneMouseEvent* event);
    void motorDirectionMenu(QGraphicsSceneMouseEvent* event);
    void procMenu(QGraphicsSceneMouseEvent* event);
    void rotationStyleMenu(QGraphicsSceneMouseEvent* event);
    void scrollAlignMenu(QGraphicsSceneMouseEvent* event);
    void sensorMenu(QGraphicsSceneMouseEvent* event);
    void timeAndDateMenu(QGraphicsSceneMouseEvent* event);
    void triggerSensorMenu(QGraphicsSceneMouseEvent* event);
    void videoMotionTypeMenu(QGraphicsSceneMouseEvent* event);
    void videoStateMenu(QGraphicsSceneMouseEvent* event);
    void changeOpMenu(QGraphicsSceneMouseEvent* event, const QStringList& selectors);

    // A menu of the given values, labelled from m_translation; an empty handler sets the argument.
    void createMenu(QStringList values, QString menuName, ChoiceHandler handler);
    void showMenu(Menu* menu);

    void setBlockArg(QString value);
    void speakerSwitch(Menu* menu, MenuItem* item);
    void duplicateStack();
    static bool isInPalette(Block* block);
    // Every menu item is shown translated; nothing asks yet.
    static bool shouldTranslateItemForMenu(QString menuName, QString item);
    // Menus of extensions: there are none; nothing asks yet.
    bool extensionMenu(QGraphicsSceneMouseEvent* event, QString menuName);
    QString blockVarOrListName();
    void setBlockVarOrListName(QString name);

    static void initialize();

    static QString translateMenu(QString menuName, QString value);
    static bool canTranslate(QString menuName, QString value);
    static int menuItemIndex(QString menuName, QString value);

    static void addMenu(QString menuName, const QStringList& values);
    static void addTranslation(QString menuName, const QStringList& labels);

    static MenuDataMap_t m_menusData;
    static QMap<QString, QStringList> m_translation;

    // The process-wide project object, set by it while it lives; each request holds it.
    static Scratch* s_app;

    // Held for the handlers of the project; the menus themselves do not consult it.
    Scratch* m_app = nullptr;
    QPointer<Block> m_block;
    // The canvas that held the block when the request was made.
    QPointer<ScriptCanvas> m_scriptsPane;
    QPointer<BlockArg> m_blockArg;

private:
    static void insertMenu(const QString& menuName, const QStringList& values, bool translate);

    ChoiceHandler setArgumentHandler();
    // Menus shown for this request and not yet destroyed; the request goes with the last one.
    int m_shownMenus = 0;
};

// Whether a menu item value is one of the items every block menu offers.
bool isGeneric(QString item);

} // namespace scratch
