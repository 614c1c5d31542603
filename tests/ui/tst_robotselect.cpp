/*
 * Tests the choice of a robot model: the static table of models and pictures, the dialog that
 * lists a family's models, and the family chooser with its pop-up. The current model lives in the
 * CommonHelper singleton and outlasts a single test, so a test that builds the dialog first sets
 * the type it needs and then constructs the dialog, whose rows and selection follow from that
 * type. Small helpers reduce the list to model numbers for comparison. The table has to be filled
 * before any lookup or dialog, which happens once at the start of the run.
 */
#include "PanelShapeCheck.h"
#include "ResourceCheck.h"
#include "TestSupport.h"

#include "core/CommonHelper.h"
#include "core/ProjectType.h"
#include "ui/PxMenu.h"
#include "ui/RobotFamily.h"
#include "ui/RobotTypeSelect.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>

namespace {

// The leading ":/" makes this a Qt resource path, so the pictures are looked up among the
// program's resources and not on disk. Its length is also used below to cut the folder off an
// image path.
const QString kFolder = QStringLiteral(":/robotSelect/res/images/robotSelect/");

// The models that have a picture; every other model of the list names a file that is not there.
const QList<int> kTypesWithPicture = {8,  73, 75, 25, 26, 27, 28, 29, 30, 10, 53, 55, 56, 57, 58, 59,
                                      60, 76, 77, 14, 15, 16, 18, 32, 33, 34, 35, 36, 37, 38, 43, 44};

// Each item carries its model number as its item type. The numbers come back in row order, so
// comparing the result with an expected list checks the order as well as the content.
QList<int> listTypes(QListWidget* list)
{
    QList<int> types;
    for (int i = 0; i < list->count(); ++i)
        types.append(list->item(i)->type());
    return types;
}

// The model list (the family chooser's pop-up has a list of its own).
QListWidget* modelList(RobotTypeSelect& dialog)
{
    // findChildren searches the whole object tree, including a pop-up owned by a child widget. A
    // pop-up is a window of its own, so window() tells its list apart from the one placed in the
    // dialog itself.
    for (QListWidget* list : dialog.findChildren<QListWidget*>()) {
        if (list->window() == &dialog)
            return list;
    }
    // Null means the dialog has no list of its own; callers that use the result directly count on
    // there being one.
    return nullptr;
}

// Empty when the current model is not among the offered ones, which the tables below expect for
// several types.
QList<int> selectedTypes(QListWidget* list)
{
    QList<int> types;
    for (QListWidgetItem* item : list->selectedItems())
        types.append(item->type());
    return types;
}

// Changes state shared by all tests in the process, and nothing restores it afterwards. Call it
// before constructing the dialog, and before attaching a spy to projectTypeChanged that should
// count later changes alone.
void setType(int type)
{
    CommonHelper::getInstance()->setProjectType(type);
}

} // namespace

// Qt Test runs the private slots in order of declaration. A slot whose name ends in _data fills a
// table for the slot of the same name, which then runs once per row; QFETCH finds a column by
// name, so the variable's name and type must match the addColumn call.
class TestRobotSelect : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this slot by its name, once, before the first test.
    void initTestCase()
    {
        RobotTypeSelect::initialize();
    }

    // --- the model list ---

    void robotInfo_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("rowType");
        QTest::addColumn<QString>("image");
        QTest::newRow("Tarsel 5") << 27 << 27 << kFolder + "Tarsel_5.png";
        QTest::newRow("Tarsel 9 out of type order") << 10 << 10 << kFolder + "Tarsel_9.png";
        QTest::newRow("Tarsel 0") << 8 << 8 << kFolder + "Tarsel_0.png";
        QTest::newRow("bare series, no picture") << 170 << 170 << kFolder + "Tarsel_10.png";
        QTest::newRow("Ferrow 1") << 76 << 76 << kFolder + "Ferrow_1.png";
        QTest::newRow("Vona 9") << 61 << 61 << kFolder + "Vona_9.png";
        // A type without a row yields a default entry, type 0 with an empty image, so callers can
        // recognise a miss by the type. That holds for a gap such as 13 as well as for negative
        // numbers.
        QTest::newRow("no row: 13") << 13 << 0 << QString();
        QTest::newRow("no row: 0") << 0 << 0 << QString();
        QTest::newRow("no row: -1") << -1 << 0 << QString();
        QTest::newRow("no row: 78") << 78 << 0 << QString();
    }

    void robotInfo()
    {
        QFETCH(int, type);
        QFETCH(int, rowType);
        QFETCH(QString, image);
        const RobotTypeSelect::RobotInfo_t info = RobotTypeSelect::getRobotInfo(type);
        QCOMPARE(info.type, rowType);
        QCOMPARE(info.image, image);
    }

    void listIsCompleteAndStableAcrossInitializations()
    {
        // A copy, not a reference: the second initialize() works on the table itself, and the
        // comparison needs the earlier content.
        const auto before = RobotTypeSelect::m_robotInfoList;
        RobotTypeSelect::initialize();
        QCOMPARE(RobotTypeSelect::m_robotInfoList.size(), 51);
        for (auto it = RobotTypeSelect::m_robotInfoList.cbegin(); it != RobotTypeSelect::m_robotInfoList.cend(); ++it) {
            QCOMPARE(it.value().type, it.key());
            QCOMPARE(it.value().image, before.value(it.key()).image);
            // The picture's index within its series is the model number shown after the series name.
            const QString file = it.value().image.mid(kFolder.size());
            // The series name goes through the "CommonHelper" translation context so that it can
            // be compared with the file name and with the name shown to the user.
            const QString series = QCoreApplication::translate("CommonHelper", seriesName(getRobotFamily(it.key())));
            QVERIFY2(file.startsWith(series + "_"), qPrintable(file));
            // For type 27 the file is "Tarsel_5.png": the part after "_" is "5.png", the part
            // before "." is "5", and the expected name is "Tarsel 5". Type 170 is left out because
            // it stands for the bare series, although its picture name carries the number 10.
            if (it.key() != 170)
                QCOMPARE(mapProjectTypeName(it.key()), series + " " + file.section('_', 1).section('.', 0, 0));
        }
    }

    void picturesExistExactlyWhereTheListSays()
    {
        // Holds the pictures loaded so far. QImage compares by pixels, so a copy of one picture
        // under a second file name is caught too.
        QList<QImage> seen;
        for (auto it = RobotTypeSelect::m_robotInfoList.cbegin(); it != RobotTypeSelect::m_robotInfoList.cend(); ++it) {
            const bool expected = kTypesWithPicture.contains(it.key());
            QCOMPARE(QFile::exists(it.value().image), expected);
            if (!expected)
                continue;
            const QImage image(it.value().image);
            QCOMPARE(image.size(), QSize(200, 200));
            for (const QImage& other : seen)
                QVERIFY2(image != other, qPrintable(it.value().image + " repeats another model's picture"));
            seen.append(image);
        }
        // Equals the number of entries in kTypesWithPicture. The loop above goes through the
        // table, so this also fails if a type in that list has no row there.
        QCOMPARE(seen.size(), 32);
        // What a family offers must have a picture, but not the other way round: 10 and 76 have
        // one and still are not offered.
        for (int family = 1; family <= 5; ++family) {
            for (int type : RobotTypeSelect::familyTypes(family))
                QVERIFY2(kTypesWithPicture.contains(type), qPrintable(QString::number(type)));
        }
    }

    // --- the dialog ---

    void listFollowsTheCurrentFamily_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<QList<int>>("offered");
        QTest::addColumn<QList<int>>("selected");
        // Rows are expected in this order, which is not numeric: 73 and 75 come between 8 and 25.
        const QList<int> tarsel = {8, 73, 75, 25, 26, 27, 28, 29, 30};
        QTest::newRow("Tarsel 5") << 27 << tarsel << QList<int>{27};
        QTest::newRow("Tarsel 0") << 8 << tarsel << QList<int>{8};
        QTest::newRow("bare Tarsel") << 170 << tarsel << QList<int>{};
        QTest::newRow("Tarsel 9 not offered") << 10 << tarsel << QList<int>{};
        QTest::newRow("Ferrow 0 not offered") << 12 << QList<int>{77, 14, 15, 16, 18} << QList<int>{};
        QTest::newRow("Ferrow 6") << 18 << QList<int>{77, 14, 15, 16, 18} << QList<int>{18};
        QTest::newRow("Brannic 4") << 36 << QList<int>{35, 36, 37, 38} << QList<int>{36};
        QTest::newRow("Orvo 4 not offered") << 46 << QList<int>{43, 44} << QList<int>{};
        QTest::newRow("Vona 8") << 60 << QList<int>{55, 56, 57, 58, 59, 60} << QList<int>{60};
    }

    void listFollowsTheCurrentFamily()
    {
        QFETCH(int, current);
        QFETCH(QList<int>, offered);
        QFETCH(QList<int>, selected);
        setType(current);
        RobotTypeSelect dialog;
        auto* list = modelList(dialog);
        QVERIFY(list);
        QCOMPARE(listTypes(list), offered);
        QCOMPARE(selectedTypes(list), selected);
        for (int i = 0; i < list->count(); ++i) {
            QCOMPARE(list->item(i)->text(), mapProjectTypeName(list->item(i)->type()));
            QVERIFY(!list->item(i)->icon().isNull());
        }
        // The family chooser keeps its place but shows nothing.
        auto* family = dialog.findChild<RobotFamily*>();
        QVERIFY(family);
        // A child of a hidden window is never visible, so without show() the check on the button
        // would pass whatever its own state.
        dialog.show();
        QVERIFY(!family->findChild<QPushButton*>("RobotFamily_btn")->isVisible());
    }

    // Once shown, the list stands at its top while the current model shows there at least half;
    // a model further down is scrolled wholly into view.
    void shownScrolledToTheCurrentModel_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<bool>("atTop");
        // On this area the dialog gets its full 1150x700; the 960x540 rows shrink it to the whole
        // area, which leaves less height for the list.
        const QRect large(0, 0, 1440, 877);
        QTest::newRow("Tarsel 5, second row") << 27 << large << true;
        QTest::newRow("Tarsel 0, first row") << 8 << large << true;
        QTest::newRow("Tarsel 8, last row") << 30 << large << false;
        QTest::newRow("Vona 8") << 60 << large << true;
        // The dialog as small as the screen shows less of the second row.
        QTest::newRow("Tarsel 5, 960x540") << 27 << QRect(0, 0, 960, 540) << false;
        QTest::newRow("Tarsel 0, 960x540") << 8 << QRect(0, 0, 960, 540) << true;
    }
    void shownScrolledToTheCurrentModel()
    {
        QFETCH(int, current);
        QFETCH(QRect, screen);
        QFETCH(bool, atTop);
        setType(current);
        RobotTypeSelect dialog;
        // Set before show(), so that the scrolling on first display works with the final size.
        dialog.setGeometry(RobotTypeSelect::dialogGeometry(screen));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Lets pending layout and scroll events finish before the scroll bar is read.
        QCoreApplication::processEvents();
        QListWidget* list = modelList(dialog);
        QCOMPARE(list->verticalScrollBar()->value() == 0, atTop);
        QListWidgetItem* item = getListWidgetItem(list, current);
        QVERIFY(item);
        QVERIFY(item->isSelected());
        const QRect entry = list->visualItemRect(item);
        const QRect view = list->viewport()->rect();
        if (atTop) {
            QVERIFY(view.contains(list->visualItemRect(list->item(0))));
            // Doubling the visible height avoids a rounded division: an entry 201 high needs 101
            // visible, since 100 * 2 is less than 201.
            QVERIFY(entry.intersected(view).height() * 2 >= entry.height());
        } else {
            QVERIFY(view.contains(entry));
        }
    }

    // Without a compositing desktop only the panel shows, not the window's see-through margins.
    void withoutCompositingOnlyThePanelShows()
    {
        setType(27);
        // Declared before the dialog so that it is in force while the dialog is built and shown,
        // and is destroyed after it.
        const QuorinTest::CompositingScope desktop(false);
        RobotTypeSelect dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QString problem =
            QuorinTest::cutToPanelProblem(&dialog, dialog.findChild<QLabel*>(QStringLiteral("RobotTypeSelect_bg")));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    void familyOutsideTheTableOffersNothing()
    {
        setType(27);
        RobotTypeSelect dialog;
        // Families run from 1 to 5, so 6 has no models. The list must be emptied rather than keep
        // the previous family's rows, and a valid family afterwards must fill it again.
        dialog.onFamilyItemSelected(6);
        QCOMPARE(modelList(dialog)->count(), 0);
        dialog.onFamilyItemSelected(4);
        QCOMPARE(listTypes(modelList(dialog)), (QList<int>{43, 44}));
    }

    // The receiver of robotTypeSelected relies on the type being set already.
    void clickSetsTheTypeBeforeTheSignal_data()
    {
        QTest::addColumn<int>("picked");
        QTest::newRow("another model") << 29;
        // Picking the model that is already set must still announce the type and close the dialog,
        // so the expected events are the same for both rows.
        QTest::newRow("the current model") << 27;
    }

    void clickSetsTheTypeBeforeTheSignal()
    {
        QFETCH(int, picked);
        setType(27);
        RobotTypeSelect dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QStringList events;
        // Both connections end with the dialog, also when a check below fails.
        connect(CommonHelper::getInstance(), &CommonHelper::projectTypeChanged, &dialog,
                [&](int type) { events << QString("type %1").arg(type); });
        connect(&dialog, &RobotTypeSelect::robotTypeSelected, &dialog, [&](int type) {
            events << QString("selected %1 while type %2").arg(type).arg(CommonHelper::getInstance()->getProjectType());
            events << QString("dialog visible %1").arg(dialog.isVisible());
        });

        auto* list = modelList(dialog);
        QListWidgetItem* item = getListWidgetItem(list, picked);
        QVERIFY(item);
        // visualItemRect is relative to the viewport, so the item has to be scrolled into view for
        // its centre to be a point that can be clicked. The click goes to the viewport for the
        // same reason.
        list->scrollToItem(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(item).center());

        // arg() replaces every "%1" at once, so for 29 the second entry reads "selected 29 while
        // type 29". The last entry shows that the dialog is already hidden when robotTypeSelected
        // arrives.
        QCOMPARE(events, (QStringList{QString("type %1").arg(picked), QString("selected %1 while type %1").arg(picked),
                                      "dialog visible 0"}));
        QCOMPARE(CommonHelper::getInstance()->getProjectType(), picked);
    }

    void closingChangesNothing_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Escape") << true;
        QTest::newRow("close button") << false;
    }

    void closingChangesNothing()
    {
        QFETCH(bool, escape);
        setType(57);
        RobotTypeSelect dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Both spies start after setType, so the change to 57 made by the test itself is not
        // counted.
        QSignalSpy selected(&dialog, &RobotTypeSelect::robotTypeSelected);
        QSignalSpy typeChanges(CommonHelper::getInstance(), &CommonHelper::projectTypeChanged);

        if (escape) {
            QTest::keyClick(&dialog, Qt::Key_Escape);
        } else {
            auto* close = dialog.findChild<QPushButton*>("RobotTypeSelect_close");
            QVERIFY(close);
            // Press and release are sent separately to show that the press alone leaves the dialog
            // open.
            QTest::mousePress(close, Qt::LeftButton);
            QVERIFY2(dialog.isVisible(), "the close button acts on release");
            QTest::mouseRelease(close, Qt::LeftButton);
        }
        QVERIFY(!dialog.isVisible());
        QCOMPARE(selected.size(), 0);
        QCOMPARE(typeChanges.size(), 0);
        QCOMPARE(CommonHelper::getInstance()->getProjectType(), 57);
    }

    // No button is what Return presses: the dialog stays open with the model unchanged.
    void returnKeyPressesNothing()
    {
        setType(57);
        RobotTypeSelect dialog;
        dialog.show();
        // Keyboard focus belongs to the active window, so the dialog is activated and waited for
        // before the key is sent.
        QApplication::setActiveWindow(&dialog);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QSignalSpy selected(&dialog, &RobotTypeSelect::robotTypeSelected);
        for (const QPushButton* button : dialog.findChildren<QPushButton*>())
            QVERIFY2(!button->isDefault(), qPrintable(button->objectName()));
        // A real key press reaches the focused widget first and moves up to its parents if
        // ignored; the dialog stands in when nothing has focus.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &dialog, Qt::Key_Return);
        // Gives a delayed reaction time to show before the checks that nothing happened.
        QTest::qWait(50);
        QVERIFY(dialog.isVisible());
        QCOMPARE(selected.size(), 0);
        QCOMPARE(CommonHelper::getInstance()->getProjectType(), 57);
    }

    void dialogPlacement_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("geometry");
        // Centred with halves rounded down: (1440 - 1150) / 2 = 145 and (877 - 700) / 2 = 88.
        QTest::newRow("1440x877") << QRect(0, 0, 1440, 877) << QRect(145, 88, 1150, 700);
        QTest::newRow("1920x1080") << QRect(0, 0, 1920, 1080) << QRect(385, 190, 1150, 700);
        QTest::newRow("1280x720, as large") << QRect(0, 0, 1280, 720) << QRect(65, 10, 1150, 700);
        // Smaller areas: the dialog takes what there is, never more.
        QTest::newRow("1024x768, narrower") << QRect(0, 0, 1024, 768) << QRect(0, 34, 1024, 700);
        QTest::newRow("960x540") << QRect(0, 0, 960, 540) << QRect(0, 0, 960, 540);
        // Below a panel at the top and beside one at the left.
        QTest::newRow("1366x768 below a panel") << QRect(0, 27, 1366, 741) << QRect(108, 47, 1150, 700);
        QTest::newRow("960x540 beside a dock") << QRect(48, 0, 912, 540) << QRect(48, 0, 912, 540);
    }

    void dialogPlacement()
    {
        QFETCH(QRect, available);
        QFETCH(QRect, geometry);
        QCOMPARE(RobotTypeSelect::dialogGeometry(available), geometry);
    }

    void everyStyleSheetImageExists()
    {
        setType(27);
        RobotTypeSelect dialog;
        QCOMPARE(QuorinTest::missingImages(&dialog), QStringList());
        // These icons are checked by name, in addition to the images found through the dialog's
        // style sheets.
        for (const char* icon : {"close.png", "arrow_left.png", "arrow_right.png", "family_arrow.png"})
            QVERIFY2(QFile::exists(kFolder + icon), icon);
    }

    // --- the family chooser ---

    void familyChooserPlacesItsParts()
    {
        RobotFamily family;
        family.setGeometry(QRect(0, 0, 140, 24));
        QCOMPARE(family.findChild<QLabel*>("RobotFamily_line")->geometry(), QRect(2, 4, 2, 14));
        // The text fills what lies between the line and the button: it starts at 12 and ends at
        // 116, where the 24 wide button begins and runs to the right edge at 140.
        QCOMPARE(family.findChild<QLabel*>("RobotFamily_text")->geometry(), QRect(12, 0, 104, 24));
        QCOMPARE(family.findChild<QPushButton*>("RobotFamily_btn")->geometry(), QRect(116, 0, 24, 24));
        // An ordinary resize leaves the parts in place.
        family.resize(300, 40);
        QCOMPARE(family.findChild<QPushButton*>("RobotFamily_btn")->geometry(), QRect(116, 0, 24, 24));
    }

    void familyChooserCurrentItem()
    {
        RobotFamily family;
        QSignalSpy selected(&family, &RobotFamily::itemSelected);
        auto* text = family.findChild<QLabel*>("RobotFamily_text");

        // Family 4 is not in the chooser's menu. An unknown family is ignored: at first nothing
        // becomes current, and later the earlier choice and its text stay.
        family.setCurrentItem(4);
        QVERIFY(!family.menu()->currentItem());
        QCOMPARE(text->text(), QString());

        family.setCurrentItem(2);
        QCOMPARE(family.menu()->currentItem()->type(), 2);
        QCOMPARE(text->text(), QString("Ferrow"));

        family.setCurrentItem(4);
        QCOMPARE(family.menu()->currentItem()->type(), 2);
        QCOMPARE(text->text(), QString("Ferrow"));
        // Setting the item from code emits nothing; itemSelected is kept for a choice made by the
        // user.
        QCOMPARE(selected.size(), 0);
    }

    void pressingAFamilyClosesThePopupAndReportsIt()
    {
        RobotFamily family;
        family.setGeometry(QRect(0, 0, 140, 24));
        family.show();
        QSignalSpy selected(&family, &RobotFamily::itemSelected);

        QTest::mouseClick(family.findChild<QPushButton*>("RobotFamily_btn"), Qt::LeftButton);
        PxMenu* menu = family.menu();
        QVERIFY(menu->isVisible());
        QList<int> order;
        for (int i = 0; i < menu->list()->count(); ++i)
            order.append(menu->list()->item(i)->type());
        // The menu has its own order, so a row number is not a family number: row 1 is family 5.
        QCOMPARE(order, (QList<int>{1, 5, 2, 3}));

        QListWidgetItem* vona = menu->list()->item(1);
        // The press alone picks the family, with no release sent, unlike the dialog's close
        // button.
        QTest::mousePress(menu->list()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          menu->list()->visualItemRect(vona).center());
        QVERIFY(!menu->isVisible());
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.at(0).at(0).toInt(), 5);
        QCOMPARE(family.findChild<QLabel*>("RobotFamily_text")->text(), QString("Vona"));
    }

    void releaseOutsideThePanelClosesThePopup()
    {
        PxMenu menu;
        menu.setPos(QPoint(40, 30));
        QCOMPARE(menu.panel()->pos(), QPoint(40, 30));
        // The list sits 15 to the right of and 10 below the panel's corner, so it moves along with
        // setPos.
        QCOMPARE(menu.list()->pos(), QPoint(55, 40));
        menu.show();
        QTest::mouseRelease(&menu, Qt::LeftButton, Qt::NoModifier, QPoint(60, 60));
        QVERIFY2(menu.isVisible(), "a release on the panel keeps the pop-up");
        // Left of and above the panel's corner at (40, 30), yet still inside the menu widget,
        // which receives the release and closes itself.
        QTest::mouseRelease(&menu, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QVERIFY(!menu.isVisible());
    }
};

// The moc output is included after the class because a Q_OBJECT class defined in a .cpp is visible
// nowhere else; without it the slots and the meta-object would be missing at link time.
QUORIN_TEST_MAIN(TestRobotSelect)
#include "tst_robotselect.moc"
