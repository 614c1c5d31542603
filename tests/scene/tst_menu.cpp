/*
 * Exercises a popup menu drawn in a graphics scene: how its rows are sized, placed and coloured,
 * who is told of a choice, and when the menu closes or is destroyed. A typical test waits for a
 * Stage to become ready, builds a menu, shows it on the view, then reads the placed rows or sends
 * mouse events through the viewport. The view hands those events to the scene's items, and
 * CanvasView asks for menus to be closed after a release. Tests share two pieces of global state,
 * Menu::menuJustCreated and g_menus, so init resets the first and cleanup requires the second to
 * be empty.
 */
#include "TestSupport.h"

#include "core/CSS.h"
#include "scene/Menu.h"
#include "scene/MenuItem.h"
#include "scene/QGraphicsLabel.h"
#include "scene/QGraphicsShape.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QSignalSpy>
#include <QtMath>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// The canvas's share of the menu protocol: once the scene has handled a release, menus close.
class CanvasView : public QGraphicsView
{
public:
    using QGraphicsView::QGraphicsView;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The scene must see the release first. A row then reports its choice while its menu is
        // still open, and an Opener shows its menu before the closing call, which spares a menu
        // that has just been created. In the opposite order the new menu would survive this
        // release only by accident of timing and would still count as just created at the next
        // one.
        QGraphicsView::mouseReleaseEvent(event);
        Menu::removeMenusFrom(this);
    }
};

// Stands in for a block or an argument slot: a release on it opens a menu.
class Opener : public QGraphicsRectItem
{
public:
    // The rectangle is in item coordinates, so setPos moves the whole 60 by 20 target and its
    // centre stays inside it.
    explicit Opener(std::function<void()> open)
        : QGraphicsRectItem(0, 0, 60, 20)
        , m_open(std::move(open))
    {
    }

protected:
    // Accepting the press makes this item the scene's mouse grabber, which is what brings the
    // release to it. The base class ignores a press on an item that is neither movable nor
    // selectable, and m_open would then not run.
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent*) override { m_open(); }

private:
    std::function<void()> m_open;
};

// A canvas whose scene origin is the viewport's top-left corner; menus may reach past the scene.
struct Stage
{
    // Declared before the view because the view is built on it. Members are destroyed in reverse
    // order, so the view goes first, and the scene then deletes the items it still holds, shown
    // menus included.
    QGraphicsScene scene;
    CanvasView view{&scene};

    explicit Stage(int viewHeight = 500)
    {
        // The scene is kept 20 smaller than the view both ways, 400 by 480 for the default height,
        // so there is nothing to scroll and the top-left alignment holds. An explicit rectangle
        // also stops the scene from growing when a menu reaches past it. The lower bound of 1
        // matters for views of 20 or less.
        scene.setSceneRect(0, 0, 400, std::max(1, viewHeight - 20));
        view.setAlignment(Qt::AlignLeft | Qt::AlignTop);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.resize(420, viewHeight);
        view.show();
        view.activateWindow();
    }
    // Hover and click tests need an active window, so call this, and check its result, before
    // showing a menu or sending events.
    bool ready() { return QTest::qWaitForWindowActive(&view) && view.height() > 0; }
    QWidget* viewport() const { return view.viewport(); }
    QPoint at(QPointF scenePoint) const { return view.mapFromScene(scenePoint); }
    // Aims at the middle of the item as it stands now, so take the point after the item has been
    // placed.
    QPoint at(const QGraphicsItem* item) const { return at(item->sceneBoundingRect().center()); }
    void click(QPoint point) { QTest::mouseClick(viewport(), Qt::LeftButton, {}, point); }
};

// The caller owns the returned menu until showOnStage puts it into a scene, which then deletes it.
// The menu is not yet shown, so a test can still change it.
Menu* makeMenu(const QStringList& labels, int itemHeight = 22, int color = 0x4A6CD4,
               std::function<void(Menu*, MenuItem*)> onSelect = nullptr)
{
    auto* menu = new Menu(std::move(onSelect), QStringLiteral("test"), 0xA0A0A0, 28);
    // The last two arguments are whether the row can be chosen and whether it carries a checkmark.
    // The empty second argument makes the label serve as the row's value.
    for (const QString& label : labels)
        menu->addItem(label, QString(), nullptr, true, false);
    // Colour and least row height are set before the menu is shown, because the tests read both
    // back from the rows that showOnStage places.
    menu->m_baseColor = color;
    menu->m_itemHeight = itemHeight;
    return menu;
}

// The rows that a shown menu placed, top to bottom.
QList<MenuItem*> placedRows(const Menu* menu)
{
    QList<MenuItem*> rows;
    // Hiding a menu hides its children too, so this returns an empty list for a closed menu. Fetch
    // the rows, or the points to click, while the menu is open.
    for (QGraphicsItem* child : menu->childItems()) {
        if (auto* row = dynamic_cast<MenuItem*>(child); row && row->isVisible())
            rows.append(row);
    }
    // Child order is not relied on as row order; the vertical position decides, so index 0 is the
    // top row.
    std::sort(rows.begin(), rows.end(), [](MenuItem* a, MenuItem* b) { return a->y() < b->y(); });
    return rows;
}

QColor fill(const MenuItem* row)
{
    return row->background()->brush().color();
}

// Packs the labels into one string that callers split at the bar again: a count of 3 gives "row
// 0|row 1|row 2". The number in a label lets a test check which row landed where.
QString rowLabels(int count)
{
    QStringList labels;
    for (int i = 0; i < count; ++i)
        labels << QStringLiteral("row %1").arg(i);
    return labels.join('|');
}

} // namespace

// Qt Test runs a slot once for each row of the matching _data slot, with init before and cleanup
// after every run.
class TestMenu : public QObject
{
    Q_OBJECT
private slots:
    // A menu that was shown without a canvas release after it can leave this flag set, and the
    // first release of the next test would then fail to close its menu.
    void init() { Menu::menuJustCreated = false; }
    // Runs after the test function has returned, when its Stage and the menus in that scene are
    // gone. A menu left over here was not destroyed with its scene or by its owner.
    void cleanup() { QCOMPARE(g_menus.size(), 0); }

    void rowHeightsFollowLabels()
    {
        // A least row height between the heights of one line and of two, whatever the font.
        QGraphicsLabel line;
        line.setFont(CSS::font());
        line.setText(QStringLiteral("short"));
        const int least = qCeil(line.boundingRect().height() * 1.5);
        Stage stage;
        QVERIFY(stage.ready());
        Menu* menu = makeMenu({QStringLiteral("short"), QStringLiteral("two\nlines"), QString(), QStringLiteral("last")}, least);
        menu->showOnStage(&stage.view, 30, 40);
        QCOMPARE(menu->pos(), QPointF(30, 40));
        QCOMPARE(menu->scene(), &stage.scene);
        QVERIFY(menu->isVisible());

        const QList<MenuItem*> rows = placedRows(menu);
        QCOMPARE(rows.size(), 4);
        const qreal lineHeight = rows[0]->label()->boundingRect().height();
        const qreal tallHeight = rows[1]->label()->boundingRect().height();
        QVERIFY(lineHeight < least);
        QVERIFY(tallHeight > least);

        // Only the two-line label is taller than the least height, so it alone sets its own row
        // height, cut to a whole number. The empty label still gets a full row.
        const QList<int> heights = {least, int(tallHeight), least, least};
        // The first row starts one unit inside the menu, and each later one starts where the
        // previous row ended, with no gap: with heights 24, 32, 24 the tops are 1, 25 and 57.
        int y = 1;
        for (int i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows[i]->pos(), QPointF(1, y));
            QCOMPARE(int(rows[i]->boundingRect().height()), heights[i]);
            QCOMPARE(rows[i]->background()->rect().height(), qreal(heights[i]));
            QCOMPARE(fill(rows[i]), QColor(0x4A6CD4));
            // Where one line stands in its row is the text-centring rule's (textStandsInTheMiddle).
            QCOMPARE(rows[i]->label()->x(), qreal(22));
            // The two-line label fills its row, so there is no spare height to centre it in and it
            // starts at the top.
            if (i == 1)
                QCOMPARE(rows[i]->label()->y(), qreal(0));
            y += heights[i];
        }
    }

    // One line of Chinese or Latin text stands in the middle of its row.
    void textStandsInTheMiddle_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("Chinese") << "中中";
        QTest::newRow("Latin") << "HH";
    }
    void textStandsInTheMiddle()
    {
        QFETCH(QString, text);
        Stage stage;
        QVERIFY(stage.ready());
        Menu* menu = makeMenu({text});
        menu->showOnStage(&stage.view, 30, 40);
        MenuItem* row = placedRows(menu).first();
        // The predicate picks out the white text: the row colour 0x4A6CD4 has red 74 and green
        // 108, well under 200. A negative margin means that no pixel matched.
        const QPair<int, int> margins = QuorinTest::inkMargins(row, row->boundingRect(), [](QRgb c) {
            return qRed(c) > 200 && qGreen(c) > 200;
        });
        QVERIFY2(margins.first >= 0, "no text drawn");
        // A difference of one pixel is allowed because an odd amount of spare height cannot be
        // split evenly.
        QVERIFY2(qAbs(margins.first - margins.second) <= 1,
                 qPrintable(QStringLiteral("%1 above, %2 below").arg(margins.first).arg(margins.second)));
    }

    void widthRule_data()
    {
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<int>("fixedWidth"); // 0: from the widest label
        // With no text the width is just the space around it: 22 to the left of the label plus 10
        // to the right gives 32.
        QTest::newRow("one empty label") << QStringList{QString()} << 32;
        QTest::newRow("empty labels") << QStringList{QString(), QString()} << 32;
        QTest::newRow("widest label wins") << QStringList{"a", "a much longer label", "mid"} << 0;
        QTest::newRow("wide last row") << QStringList{"x", "y", "the widest row is the last one"} << 0;
    }
    void widthRule()
    {
        QFETCH(QStringList, labels);
        QFETCH(int, fixedWidth);
        Stage stage;
        QVERIFY(stage.ready());
        Menu* menu = makeMenu(labels);
        menu->showOnStage(&stage.view, 0, 0);
        const QList<MenuItem*> rows = placedRows(menu);
        QCOMPARE(rows.size(), labels.size());

        qreal widestLabel = 0;
        for (MenuItem* row : rows)
            widestLabel = std::max(widestLabel, row->label()->boundingRect().width());
        // All rows share the width of the widest label, cut to a whole number: a widest label of
        // 70.6 gives int(102.6), so 102.
        const int expected = fixedWidth ? fixedWidth : int(22 + widestLabel + 10);
        for (MenuItem* row : rows) {
            QCOMPARE(int(row->boundingRect().width()), expected);
            QCOMPARE(row->background()->rect(), QRectF(0, 0, expected, row->boundingRect().height()));
            QCOMPARE(row->label()->x(), 22.0);
        }
        // The menu's own rectangle stays the same whatever its rows measure, so use the rows, not
        // the menu, to find the area covered.
        QCOMPARE(menu->boundingRect(), QRectF(0, 0, 50, 200));
    }

    void rowsPlacedForViewHeight_data()
    {
        QTest::addColumn<int>("itemHeight");
        QTest::addColumn<int>("viewHeight");
        QTest::addColumn<int>("rowCount");
        QTest::addColumn<int>("placed");
        // The expected values follow from one rule: a row is placed if its top is not below the
        // limit, which is the view height less 50 but at most 500. The last row may therefore end
        // past the limit. In the 300 high view the limit is 250; the twelfth row starts at 1 + 11
        // * 22 = 243, is placed and ends at 265, and the next would start too low.
        QTest::addColumn<int>("lastBottom");
        QTest::newRow("800 high: capped at 500") << 22 << 800 << 30 << 23 << 507;
        // The limit is only 10 here, yet the first row starts at 1 and so is placed, ending at 23.
        QTest::newRow("60 high: first row only") << 22 << 60 << 5 << 1 << 23;
        QTest::newRow("300 high: limit 250") << 22 << 300 << 20 << 12 << 265;
        // The limit is 271 - 50 = 221, exactly where the tenth row ends (1 + 10 * 22). Equality
        // still admits one more row, hence 11 rows ending at 243; a strict comparison would give
        // 10.
        QTest::newRow("bottom exactly at the limit") << 22 << 271 << 20 << 11 << 243;
        QTest::newRow("rows of 28 in 1000") << 28 << 1000 << 30 << 18 << 505;
        QTest::newRow("all rows fit") << 22 << 800 << 3 << 3 << 67;
    }
    void rowsPlacedForViewHeight()
    {
        QFETCH(int, itemHeight);
        QFETCH(int, viewHeight);
        QFETCH(int, rowCount);
        QFETCH(int, placed);
        QFETCH(int, lastBottom);
        Stage stage(viewHeight);
        QVERIFY(stage.ready());
        // The window system may refuse the requested size, and the expected counts hold only for
        // the exact height.
        QCOMPARE(stage.view.height(), viewHeight);
        Menu* menu = makeMenu(rowLabels(rowCount).split('|'), itemHeight);
        menu->showOnStage(&stage.view, 10, 10);

        const QList<MenuItem*> rows = placedRows(menu);
        QCOMPARE(rows.size(), placed);
        for (int i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows[i]->pos(), QPointF(1, 1 + i * itemHeight));
            QCOMPARE(rows[i]->m_value, QStringLiteral("row %1").arg(i));
        }
        QCOMPARE(int(rows.last()->y() + rows.last()->boundingRect().height()), lastBottom);
        // Rows that did not fit are not in the scene at all.
        int inScene = 0;
        for (QGraphicsItem* item : stage.scene.items()) {
            if (dynamic_cast<MenuItem*>(item))
                ++inScene;
        }
        QCOMPARE(inScene, placed);
    }

    void hoverColour_data()
    {
        QTest::addColumn<int>("base");
        // The expected colours match the base colour's HSV hue, saturation and value read as HSL
        // hue, saturation and lightness. For 0x4A6CD4 the largest channel is 212 and the smallest
        // 74, so saturation is 138 / 212 = 0.651. With lightness 212 the channels spread 0.651 *
        // (510 - 424) = 56 around it, giving 240 and 184. Grey has no saturation and stays as it
        // is, while a channel of 255 means full lightness, so pure red turns white.
        QTest::addColumn<QColor>("highlight");
        QTest::newRow("grey stays grey") << 0xA0A0A0 << QColor(160, 160, 160);
        QTest::newRow("pure red pales to white") << 0xFF0000 << QColor(255, 255, 255);
        QTest::newRow("blue") << 0x4A6CD4 << QColor(184, 198, 240);
        QTest::newRow("dark red") << 0x800000 << QColor(255, 1, 1);
        QTest::newRow("green") << 0x2CA05A << QColor(91, 229, 146);
        QTest::newRow("alpha byte ignored") << int(0x00E6A822) << QColor(251, 238, 209);
    }
    void hoverColour()
    {
        QFETCH(int, base);
        QFETCH(QColor, highlight);
        Stage stage;
        QVERIFY(stage.ready());
        auto* menu = new Menu(nullptr, QStringLiteral("hover"), 0xA0A0A0, 28);
        menu->addItem(QStringLiteral("plain"), QString(), nullptr, true, false);
        menu->addItem(QStringLiteral("checked"), QString(), nullptr, true, true);
        menu->m_baseColor = base;
        menu->m_itemHeight = 22;
        menu->showOnStage(&stage.view, 40, 40);
        const QList<MenuItem*> rows = placedRows(menu);
        QCOMPARE(rows.size(), 2);
        // Building a QColor from a QRgb drops the alpha byte, so the result is opaque even when
        // that byte is 0.
        const QColor baseColor = QColor(QRgb(base)).toRgb();
        QCOMPARE(fill(rows[0]), baseColor);
        QVERIFY(!rows[0]->checkmark()->isVisible());
        QVERIFY(rows[1]->checkmark()->isVisible());

        const QPoint away = stage.at(QPointF(350, 400));
        // Starts the pointer off the menu, so that the first move onto a row really enters it.
        QTest::mouseMove(stage.viewport(), away);
        for (MenuItem* row : rows) {
            QTest::mouseMove(stage.viewport(), stage.at(row));
            const QColor shown = fill(row);
            // One step per channel is allowed against the table for rounding in the colour
            // conversion, but the drawn colour must equal what selectedColorFrom returns exactly.
            QVERIFY2(qAbs(shown.red() - highlight.red()) <= 1 && qAbs(shown.green() - highlight.green()) <= 1
                         && qAbs(shown.blue() - highlight.blue()) <= 1,
                     qPrintable(shown.name()));
            QCOMPARE(QColor(MenuItem::selectedColorFrom(base)), shown);
            // Highlighting also turns the text and a visible checkmark black. On leaving, they
            // return to different colours, white for the text and 240 grey for the checkmark.
            QCOMPARE(row->label()->brush().color().rgba(), qRgba(0, 0, 0, 255));
            if (row->checkmark()->isVisible())
                QCOMPARE(row->checkmark()->m_color.rgba(), qRgba(0, 0, 0, 255));

            QTest::mouseMove(stage.viewport(), away);
            QCOMPARE(fill(row), baseColor);
            QCOMPARE(row->label()->brush().color(), QColor(255, 255, 255, 255));
            if (row->checkmark()->isVisible())
                QCOMPARE(row->checkmark()->m_color, QColor(240, 240, 240, 255));
        }
    }

    void disabledRowNeitherHighlightsNorSelects()
    {
        QGraphicsScene scene(0, 0, 400, 400);
        QGraphicsView view(&scene); // no canvas: only the row decides whether the menu closes
        view.setAlignment(Qt::AlignLeft | Qt::AlignTop);
        view.resize(420, 420);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        QStringList chosen;
        auto* menu = new Menu([&](Menu*, MenuItem* row) { chosen << row->m_value; }, QStringLiteral("m"), 0xA0A0A0, 28);
        menu->addItem(QStringLiteral("on"), QString(), nullptr, true, false);
        menu->addItem(QStringLiteral("off"), QString(), nullptr, false, false);
        menu->m_baseColor = 0x4A6CD4;
        menu->m_itemHeight = 22;
        menu->showOnStage(&view, 20, 20);
        const QList<MenuItem*> rows = placedRows(menu);
        QCOMPARE(rows.size(), 2);
        MenuItem* off = rows[1];
        QVERIFY(!off->isChoosable());
        // Disabled text is the same white at about half opacity, alpha 127 of 255.
        QCOMPARE(off->label()->brush().color(), QColor(255, 255, 255, 127));
        QCOMPARE(rows[0]->label()->brush().color(), QColor(255, 255, 255, 255));

        // The pointer passes over the enabled row, which lights up, on its way to the disabled one.
        const QPoint onEnabled = view.mapFromScene(rows[0]->sceneBoundingRect().center());
        const QPoint onDisabled = view.mapFromScene(off->sceneBoundingRect().center());
        QTest::mouseMove(view.viewport(), onEnabled);
        QVERIFY(fill(rows[0]) != QColor(0x4A6CD4));
        QTest::mouseMove(view.viewport(), onDisabled);
        QCOMPARE(fill(rows[0]), QColor(0x4A6CD4));
        QCOMPARE(fill(off), QColor(0x4A6CD4));
        QCOMPARE(off->label()->brush().color(), QColor(255, 255, 255, 127));
        // A release on a disabled row neither reports a choice nor closes the menu, so the click
        // on the enabled row below still has an open menu to act on.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, onDisabled);
        QVERIFY(chosen.isEmpty());
        QVERIFY(menu->isVisible());

        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, onEnabled);
        QCOMPARE(chosen, QStringList{"on"});
        QVERIFY(!menu->isVisible());
    }

    void openingReleaseKeepsMenuOpen_data()
    {
        QTest::addColumn<bool>("secondClickOnRow");
        QTest::newRow("next click on the canvas") << false;
        QTest::newRow("next click on a row") << true;
    }
    void openingReleaseKeepsMenuOpen()
    {
        QFETCH(bool, secondClickOnRow);
        Stage stage;
        QVERIFY(stage.ready());
        QStringList chosen;
        Menu* menu = nullptr;
        // The menu is created inside the release handler, as the scene delivers the event. The
        // closing call that CanvasView makes for that same release must leave it open.
        auto* opener = new Opener([&] {
            menu = makeMenu({"first", "second"}, 22, 0x4A6CD4, [&](Menu*, MenuItem* row) { chosen << row->m_value; });
            menu->showOnStage(&stage.view, 20, 60);
        });
        opener->setPos(20, 20);
        stage.scene.addItem(opener);

        stage.click(stage.at(opener));
        QVERIFY(menu);
        QVERIFY(menu->isVisible());
        // The opening release has used up the flag, so the next release closes the menu wherever
        // it lands.
        QVERIFY(!Menu::menuJustCreated);

        if (secondClickOnRow)
            stage.click(stage.at(placedRows(menu).at(1)));
        else
            stage.click(stage.at(QPointF(300, 400)));
        QVERIFY(!menu->isVisible());
        QCOMPARE(chosen, secondClickOnRow ? QStringList{"second"} : QStringList{});
        QCOMPARE(menu->scene(), &stage.scene); // hidden, not destroyed
    }

    void twoMenusShownWithoutReleaseCloseTogether()
    {
        Stage stage;
        QVERIFY(stage.ready());
        Menu* first = makeMenu({"a"});
        Menu* second = makeMenu({"b"});
        first->showOnStage(&stage.view, 10, 10);
        // Showing the second menu does not close the first, because no release has yet cleared the
        // just-created flag.
        second->showOnStage(&stage.view, 200, 10);
        QVERIFY(first->isVisible() && second->isVisible());

        // The flag is shared by all menus, not kept per menu: this one release clears it for both,
        // and the next closes both.
        stage.click(stage.at(QPointF(300, 400)));
        QVERIFY(first->isVisible() && second->isVisible());
        stage.click(stage.at(QPointF(300, 400)));
        QVERIFY(!first->isVisible() && !second->isVisible());
    }

    void choiceGoesToMenuOrRow_data()
    {
        QTest::addColumn<bool>("menuHandler");
        QTest::addColumn<bool>("rowAction");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("releaseOutside");
        QTest::addColumn<QStringList>("calls");
        // The middle part of an entry is the row's value and the last part tells whether the menu
        // was still visible during the call. The order counts too: the handler runs before the
        // signal. A row action alone sends no signal.
        QTest::newRow("menu handler only") << true << false << "v" << false << QStringList{"menu:v:open", "signal:v"};
        QTest::newRow("menu handler wins") << true << true << "v" << false << QStringList{"menu:v:open", "signal:v"};
        QTest::newRow("row action") << false << true << "v" << false << QStringList{"row:v:open"};
        QTest::newRow("empty value is the label") << true << false << "" << false
                                                  << QStringList{"menu:label:open", "signal:label"};
        QTest::newRow("released outside") << false << true << "" << true << QStringList{"row:label:open"};
        QTest::newRow("nothing to call") << false << false << "v" << false << QStringList{};
    }
    void choiceGoesToMenuOrRow()
    {
        QFETCH(bool, menuHandler);
        QFETCH(bool, rowAction);
        QFETCH(QString, value);
        QFETCH(bool, releaseOutside);
        QFETCH(QStringList, calls);
        Stage stage;
        QVERIFY(stage.ready());
        QStringList log;
        auto openness = [](const Menu* m) { return QLatin1String(m->isVisible() ? "open" : "closed"); };
        std::function<void(Menu*, MenuItem*)> handler;
        if (menuHandler) {
            // Left empty when the case has no menu handler, which is what lets the row's own
            // action take over.
            handler = [&](Menu* m, MenuItem* row) { log << QStringLiteral("menu:%1:%2").arg(row->m_value, openness(m)); };
        }
        auto* menu = new Menu(handler, QStringLiteral("choice"), 0xA0A0A0, 28);
        std::function<void(MenuItem*)> action;
        if (rowAction) {
            action = [&](MenuItem* row) {
                log << QStringLiteral("row:%1:%2").arg(row->m_value, openness(menu));
            };
        }
        menu->addItem(QStringLiteral("label"), value, action, true, false);
        connect(menu, &Menu::selectedChanged, this, [&](const QString& name) { log << "signal:" + name; });
        menu->showOnStage(&stage.view, 30, 30);
        const QList<MenuItem*> rows = placedRows(menu);
        QCOMPARE(rows.size(), 1);

        // The press alone reports nothing; the choice is made on release.
        QTest::mousePress(stage.viewport(), Qt::LeftButton, {}, stage.at(rows[0]));
        QVERIFY(log.isEmpty());
        // The scene sends the release to the item that took the press, so the row is chosen even
        // when the pointer has left it.
        QTest::mouseRelease(stage.viewport(), Qt::LeftButton, {},
                            releaseOutside ? stage.at(QPointF(350, 450)) : stage.at(rows[0]));
        QCOMPARE(log, calls);
        QVERIFY(!menu->isVisible());
    }

    void emptyMenuShowsNothingButClosesOthers()
    {
        Stage stage;
        QVERIFY(stage.ready());
        Menu* open = makeMenu({"a", "b"});
        open->showOnStage(&stage.view, 10, 10);
        stage.click(stage.at(QPointF(300, 400))); // the opening release: the menu stays
        QVERIFY(open->isVisible());

        // This menu has no rows to show and so does not enter the scene. Nothing else would delete
        // it, which is why it is held by a unique_ptr.
        auto empty = std::make_unique<Menu>(nullptr, QStringLiteral("empty"), 0xA0A0A0, 28);
        empty->addLine();
        empty->showOnStage(&stage.view, 10, 100);
        // Showing even an empty menu closes the others, since the earlier click has cleared the
        // flag. The flag stays clear, so the next release is not wasted on a menu that is not
        // there.
        QVERIFY(!open->isVisible());
        QVERIFY(!empty->scene());
        QVERIFY(!Menu::menuJustCreated);
    }

    void indexesAndMenuList()
    {
        const int before = g_menus.size();
        auto first = std::make_unique<Menu>(nullptr, QStringLiteral("first"), 0xA0A0A0, 28);
        auto second = std::make_unique<Menu>(nullptr, QStringLiteral("second"), 0xA0A0A0, 28);
        QCOMPARE(g_menus.size(), before + 2);
        // Menus are listed in the order they were constructed, whether or not they are shown.
        QCOMPARE(g_menus.at(before), first.get());
        QCOMPARE(g_menus.at(before + 1), second.get());
        QCOMPARE(second->title(), QStringLiteral("second"));

        first->addItem(QStringLiteral("a"), QString(), nullptr, true, false);
        first->addLine();
        first->addItem(QStringLiteral("b"), QStringLiteral("value of b"), nullptr, true, false);
        second->addItem(QStringLiteral("c"), QString(), nullptr, true, false);

        QGraphicsScene scene;
        QGraphicsView view(&scene);
        view.resize(300, 300);
        first->showOnStage(&view, 0, 0);
        second->showOnStage(&view, 100, 0);
        const QList<MenuItem*> rows = placedRows(first.get());
        QCOMPARE(rows.size(), 2);
        QCOMPARE(first->itemIndex(rows[0]), 0);
        // The separator line between the two rows takes no index, so "b" is 1 and not 2. A row of
        // another menu and a null pointer both give -1.
        QCOMPARE(first->itemIndex(rows[1]), 1);
        QCOMPARE(rows[1]->m_value, QStringLiteral("value of b"));
        QCOMPARE(first->itemIndex(placedRows(second.get()).at(0)), -1);
        QCOMPARE(first->itemIndex(nullptr), -1);

        // removeItem hands ownership back to the caller. Without it the scene and the unique_ptr
        // would both claim the menu.
        scene.removeItem(first.get());
        scene.removeItem(second.get());
        // Destroying the later menu first shows that only its own entry leaves the list and the
        // earlier one keeps its place.
        second.reset();
        QCOMPARE(g_menus.size(), before + 1);
        QCOMPARE(g_menus.at(before), first.get());
        first.reset();
        QCOMPARE(g_menus.size(), before);
    }

    void sceneTeardownForgetsMenus()
    {
        {
            Stage stage;
            QVERIFY(stage.ready());
            // With 40 rows in a view 500 high, only the first 21 are placed, so the menu is torn
            // down while it also has rows outside the scene.
            makeMenu(rowLabels(40).split('|'))->showOnStage(&stage.view, 0, 0);
            makeMenu({"b"})->showOnStage(&stage.view, 0, 0);
            QCOMPARE(g_menus.size(), 2);
        }
        QCOMPARE(g_menus.size(), 0);
        // A null view must be accepted, at least when no menus are left.
        Menu::removeMenusFrom(nullptr);
    }

    void callbackMayClearTheScene()
    {
        Stage stage;
        QVERIFY(stage.ready());
        int calls = 0;
        Menu* menu = makeMenu({"clear"}, 22, 0x4A6CD4, [&](Menu*, MenuItem*) {
            ++calls;
            // Deletes the menu and the row whose release is still being handled. Neither may be
            // touched once the handler returns, and CanvasView's closing call then runs with the
            // menu already gone from g_menus. The test does not use its menu pointer afterwards
            // either.
            stage.scene.clear();
        });
        menu->showOnStage(&stage.view, 30, 30);
        stage.click(stage.at(placedRows(menu).at(0)));
        QCOMPARE(calls, 1);
        QVERIFY(stage.scene.items().isEmpty());
        QVERIFY(g_menus.isEmpty());
    }
};

// The class with Q_OBJECT is defined in a .cpp, so its moc output has to be included after it, as
// the next line does.
QUORIN_TEST_MAIN(TestMenu)
#include "tst_menu.moc"
